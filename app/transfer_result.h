#pragma once
// How a batch ended, as one end of the transfer tells the window thread.
// No platform include.
//
// The result travels inside WM_TRANSFER_DONE's wParam and lParam as plain
// numbers, never as a pointer: a message that reaches no window (the program
// is closing) then leaves nothing behind to free.
#include <cstdint>
#include <string>

enum class TransferSide : uint8_t { Sending = 1, Receiving = 2 };

enum class TransferEnd : uint8_t {
    Complete,          // every file arrived whole
    ConnectionBroken,  // the connection failed, was reset or closed too early
    SenderSilent,      // receiving: no data arrived within the receive time-out
    WriteFailed,       // receiving: a file could not be created, written or put in place
    NameUnstorable,    // receiving: a name that cannot be stored on this system
};

struct TransferResult {
    TransferSide side = TransferSide::Receiving;
    TransferEnd end = TransferEnd::Complete;
    uint32_t filesInBatch = 0;
    uint32_t filesArrived = 0;   // receiving: stored under their final names
    uint32_t filesRenumbered = 0;  // receiving: stored under a numbered name, as an earlier file of the batch had theirs
    int barPosition = 0;         // how far the batch got, in the progress bar's thousandths
};

// Packs a result into a message's wParam and lParam (64 bits each) and back.
void PackTransferResult(const TransferResult& result, uint64_t& wParam, uint64_t& lParam);
TransferResult UnpackTransferResult(uint64_t wParam, uint64_t lParam);

// What the completion box says for a result: its title and its text.
struct CompletionBox {
    const char* title;
    std::string text;
};
CompletionBox CompletionBoxFor(const TransferResult& result);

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
