#pragma once
// How the sending end reads what comes back on a batch's connection, and
// what the way a connection ended means for the batch. No platform include,
// so it is tested and fuzzed on its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/transfer_result.h"
#include "transfer/batch_reply.h"

// The receiver's reply as its bytes come in, in any number of receives.
struct ReplyReader {
    char bytes[BATCH_REPLY_SIZE] = {};
    size_t have = 0;
    bool unreadable = false;  // the bytes were no reply: what comes later is not looked at either
    bool complete = false;
};

// How many bytes the reply still needs: a receive takes no more than these,
// so nothing after the reply is read by mistake. 0 once it is whole.
size_t ReplyBytesWanted(const ReplyReader& reader);

// Takes `length` received bytes (those beyond ReplyBytesWanted are not
// looked at). Gives the reply once the bytes make a whole one.
std::optional<BatchReply> TakeReplyBytes(ReplyReader& reader, const char* data, size_t length);

// What a reply means. `everythingSent`: all of the stream had gone out. A
// Stored reply before the whole stream left contradicts the stream, and
// counts as a broken connection at `currentFile`.
SendOutcome OutcomeOfReply(const BatchReply& reply, bool everythingSent, uint32_t currentFile);

// How a connection ended when no reply came.
enum class PeerEnd : uint8_t {
    OrderlyClose,  // an end of stream (FIN)
    Reset,         // the receiver reset the connection (Wine reports some resets as a shut-down socket)
    Failed,        // anything else: keep-alive found no peer, the network is gone, ...
};

// What the receiver knew, as far as the sender can tell.
struct ReceiverEvidence {
    bool reading = false;        // a send that had waited for room went on: the receiver reads
    uint64_t streamBytesSent = 0;  // header and data handed to the connection
    bool batchHasData = true;      // some file of the batch is not empty
};

// A receiver that sends no reply (the first release) is judged by its
// close: in order after everything = every file stored (unless the batch
// had no data bytes: a receiver that refuses after the header closes in
// order too, so that is no proof); a reset before it
// can have read any data = probably refused; anything else = broken at
// `currentFile` (the number of files when everything had gone out).
SendEnd EndWithoutReply(PeerEnd how, bool everythingSent, const ReceiverEvidence& evidence);

// A receiver that has not answered reads nothing past the header, so the
// connection takes only what the buffers on both computers hold: a few MiB
// (Linux grows them to 4 and 6 MiB at most, Windows' tuned receive window to
// 16 MiB). A reset before more than this went out may be a refusal; after
// it, the receiver was reading and the connection broke.
constexpr uint64_t UNREAD_BUFFERS_BOUND = 32ull << 20;

// The file that data byte `dataSent` belongs to: the first file not yet
// wholly sent (empty files count as sent once the data before them is), or
// the number of files when all data went out.
uint32_t FileAtDataOffset(const std::vector<uint64_t>& sizes, uint64_t dataSent);
