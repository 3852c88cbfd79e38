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
    Complete,          // every file arrived whole (sending: the receiver confirmed it by closing)
    Refused,           // sending: the receiver reset the connection before it can have taken any data
    ConnectionBroken,  // the connection failed, was reset or closed too early
    NoConfirmation,    // sending: all bytes went out, but the receiver did not close in time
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
