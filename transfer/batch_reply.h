#pragma once
// What a receiving copy tells its sender about a batch: the only bytes that
// travel from receiver to sender, on the batch's own connection. No platform
// include, so it is tested and fuzzed on its own.
//
// A reply is sent only once the receiver will read nothing more of the
// stream (the batch refused, stopped, or every file stored). Copies that
// never read replies (the first release) still send to us: such a sender
// closes its socket with the reply unread, which resets the connection, and
// a reset while data was still on its way would cut it. Once the receiver has
// read all it will read, nothing is left to cut.
//
// Wire form, 16 bytes: the tag "FTRP", the version 1, the kind, the cause,
// a zero byte, the index of the file concerned and the number of files
// stored, both 32-bit big-endian.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

constexpr size_t BATCH_REPLY_SIZE = 16;

enum class ReplyKind : uint8_t {
    Refused = 1,  // the receiving user said no (or the request window was closed)
    Stored = 2,   // every file of the batch is stored under its final name
    Stopped = 3,  // the batch stopped at file `fileIndex`; `cause` says why
};

// Why a receiver stopped a batch it had accepted.
enum class StopCause : uint8_t {
    None = 0,
    ReceiverCancelled = 1,  // the receiving user pressed 取消
    ReceiverClosing = 2,    // the receiving program was closed
    WriteFailed = 3,        // the file could not be written (disk full, no right)
    NameUnstorable = 4,     // the name cannot be stored on the receiving system
    StreamEnded = 5,        // the sender's stream ended before the file was whole
    SenderSilent = 6,       // no data came for the silence bound while it should have
};

struct BatchReply {
    ReplyKind kind = ReplyKind::Refused;
    StopCause cause = StopCause::None;
    uint32_t fileIndex = 0;    // Stopped: the file the batch stopped at (0-based)
    uint32_t filesStored = 0;  // files stored under their final names before the reply
};

inline bool operator==(const BatchReply& a, const BatchReply& b)
{
    return a.kind == b.kind && a.cause == b.cause && a.fileIndex == b.fileIndex && a.filesStored == b.filesStored;
}

// The 16 bytes of a reply.
std::string BuildBatchReply(const BatchReply& reply);

// The reply in `bytes` (exactly BATCH_REPLY_SIZE of them), or nothing when
// they are not one: another tag or version, an unknown kind or cause.
std::optional<BatchReply> ParseBatchReply(const char* bytes, size_t length);
