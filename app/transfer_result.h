#pragma once
// How a batch ended, as each end of the transfer tells its window thread.
// No platform include.
//
// An outcome travels as plain numbers (a sending outcome packed into a
// message's parameters) or in an object the worker published (a receiving
// one), never as a pointer in a message.
#include <cstdint>
#include <string>

#include "transfer/received_name.h"

// ---- The sending side: how an outgoing batch ended ----
// The send worker posts it in WM_SEND_DONE (transfer/send_files.h); the
// window thread reads the file's name from the batch it started.

enum class SendEnd : uint8_t {
    Stored = 1,        // the receiver said that every file is stored
    ClosedAfterAll,    // no reply; the receiver closed in order after taking everything (a receiver without replies)
    Refused,           // the receiver said that its user refused the batch
    ProbablyRefused,   // no reply; a reset before the receiver can have read any data (a guess)
    ReceiverStopped,   // the receiver said that it stopped at file `fileIndex`, for `cause`
    UserStopped,       // this side's user stopped it (fileIndex: where; == files in the batch: all had gone out)
    FileChanged,       // file `fileIndex` changed (size, time, fewer bytes) while it went: the batch stopped there
    FileUnreadable,    // file `fileIndex` could no longer be opened or read: the batch stopped there
    ConnectionBroken,  // the connection failed at file `fileIndex` (== files in the batch: after everything went out)
    ReceiverSilent,    // the receiver had been reading, then took nothing for the silence bound
    NoConfirmation,    // everything went out to a reading receiver, which neither replied nor closed in time
    ConnectFailed,     // the target did not take the connection
    TargetNotFound,    // a typed computer name did not resolve
    SetupFailed,       // a socket call failed before or during the batch; `fileIndex` holds its error code
    ClosedNoData,      // no reply; a close in order of a batch with no data bytes (empty files only): stored
                       // and refused look the same from here
};

struct SendOutcome {
    SendEnd end = SendEnd::Stored;
    uint8_t cause = 0;         // ReceiverStopped: the receiver's StopCause (transfer/batch_reply.h)
    uint32_t fileIndex = 0;    // 0-based; see SendEnd
    uint32_t filesStored = 0;  // ReceiverStopped: files the receiver stored before it stopped
    int barPosition = 0;       // how far the batch got, in the progress bar's thousandths
};

inline bool operator==(const SendOutcome& a, const SendOutcome& b)
{
    return a.end == b.end && a.cause == b.cause && a.fileIndex == b.fileIndex && a.filesStored == b.filesStored &&
           a.barPosition == b.barPosition;
}

// Whether every file arrived (the bar is then full and the box says 完成).
bool SendOutcomeComplete(const SendOutcome& outcome);

// Packs an outcome with its batch's id into a message's wParam and lParam
// (64 bits each) and back.
void PackSendOutcome(uint32_t batchId, const SendOutcome& outcome, uint64_t& wParam, uint64_t& lParam);
SendOutcome UnpackSendOutcome(uint64_t wParam, uint64_t lParam);
uint32_t BatchIdOfMessage(uint64_t wParam);

// What the sending user's box says: its title, whether it is an error, and
// its text, which may name one file: `before` + the file's name + `after`
// (code page 936 texts, joined with the name as UTF-16 by the window).
struct SendOutcomeBox {
    const char* title;
    bool error;
    bool namesFile;  // the name of file `fileIndex` stands between `before` and `after`
    std::string before;
    std::string after;
};
SendOutcomeBox SendOutcomeBoxFor(const SendOutcome& outcome, uint32_t filesInBatch);

// ---------------------------------------------------------------- receiving
// How an incoming batch ended. The batch's worker publishes it in the batch
// object before it tells the window thread, which reads it there.

enum class ReceiveEnd : uint8_t {
    Stored,             // every file is stored under its final name
    ReceiverCancelled,  // this side's user pressed 取消
    ReceiverClosing,    // this program is closing (no box then)
    SenderStopped,      // the sender's stream ended in order before the batch was whole
    ConnectionBroken,   // the connection was reset or failed
    SenderSilent,       // nothing came for TRANSFER_SILENCE_TIMEOUT_S while data should have
    WriteFailed,        // a file could not be created, written or put in place
    NameUnstorable,     // a name that cannot be stored on this system
};

struct ReceiveOutcome {
    ReceiveEnd end = ReceiveEnd::Stored;
    uint32_t filesInBatch = 0;
    uint32_t filesStored = 0;      // in order: the batch stopped at file filesStored (0-based)
    uint32_t filesRenumbered = 0;  // stored under a numbered name, as an earlier file of the batch had theirs
    NameProblem nameProblem = NameProblem::None;  // NameUnstorable: why
};

// Where the name of the file the batch stopped at goes in a box's text: the
// window puts the name (UTF-16) there once the text is wide.
constexpr char NAME_MARK = '\x1F';

// The box that ends an incoming batch: its title, its text (code page 936,
// with NAME_MARK for the name) and whether it reports a fault. A stop by
// either user is no fault.
struct ReceiveBox {
    const char* title;
    std::string text;
    bool fault;
};
ReceiveBox ReceiveBoxFor(const ReceiveOutcome& outcome);
