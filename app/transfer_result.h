#pragma once
// How a batch ended, as one end of the transfer tells the window thread.
// No platform include.
//
// The result travels inside WM_TRANSFER_DONE's wParam and lParam as plain
// numbers, never as a pointer: a message that reaches no window (the program
// is closing) then leaves nothing behind to free.
#include <cstdint>
#include <string>

#include "transfer/received_name.h"

enum class TransferSide : uint8_t { Sending = 1, Receiving = 2 };

enum class TransferEnd : uint8_t {
    Complete,          // every file arrived whole (sending: the receiver confirmed it by closing)
    Refused,           // sending: the receiver reset the connection before it can have taken any data
    ConnectionBroken,  // the connection failed, was reset or closed too early
    NoConfirmation,    // sending: all bytes went out, but the receiver did not close in time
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
