/*
 * Reads what comes back on a batch's connection and says how the batch ended. A ReplyReader
 * gathers the fixed-size reply over any number of receives, with ReplyBytesWanted limiting each
 * receive and TakeReplyBytes parsing once the bytes are whole. A parsed reply goes to
 * OutcomeOfReply; a connection that ends without one goes to EndWithoutReply instead.
 */
#include "transfer/outgoing_outcome.h"

#include <algorithm>
#include <cstring>

size_t ReplyBytesWanted(const ReplyReader& reader)
{
    if (reader.complete || reader.unreadable) return 0;
    return BATCH_REPLY_SIZE - reader.have;
}

std::optional<BatchReply> TakeReplyBytes(ReplyReader& reader, const char* data, size_t length)
{
    const size_t piece = std::min(length, ReplyBytesWanted(reader));
    // Bytes past a whole reply, or after bytes that were none, are not looked at.
    if (piece == 0) return std::nullopt;
    std::memcpy(reader.bytes + reader.have, data, piece);
    reader.have += piece;
    // A short piece leaves the reader waiting for more receives.
    if (reader.have < BATCH_REPLY_SIZE) return std::nullopt;
    const std::optional<BatchReply> reply = ParseBatchReply(reader.bytes, BATCH_REPLY_SIZE);
    if (reply) {
        reader.complete = true;
    } else {
        // Once unreadable, ReplyBytesWanted gives 0, so every later call returns nothing.
        reader.unreadable = true;
    }
    return reply;
}

SendOutcome OutcomeOfReply(const BatchReply& reply, bool everythingSent, uint32_t currentFile)
{
    SendOutcome outcome;
    switch (reply.kind) {
    case ReplyKind::Refused:
        outcome.end = SendEnd::Refused;
        break;
    case ReplyKind::Stopped:
        outcome.end = SendEnd::ReceiverStopped;
        outcome.cause = static_cast<uint8_t>(reply.cause);
        outcome.fileIndex = reply.fileIndex;
        outcome.filesStored = reply.filesStored;
        break;
    case ReplyKind::Stored:
    default:
        outcome.end = everythingSent ? SendEnd::Stored : SendEnd::ConnectionBroken;
        outcome.fileIndex = everythingSent ? 0 : currentFile;
        break;
    }
    return outcome;
}

SendEnd EndWithoutReply(PeerEnd how, bool everythingSent, const ReceiverEvidence& evidence)
{
    if (how == PeerEnd::OrderlyClose && everythingSent)
        return evidence.batchHasData ? SendEnd::ClosedAfterAll : SendEnd::ClosedNoData;
    if (how == PeerEnd::Failed) return SendEnd::ConnectionBroken;
    // A reset, or a close before everything went out (the receiver stopped
    // taking data: the system resets such a connection when data arrives).
    const bool mayNotHaveRead = !evidence.reading && evidence.streamBytesSent <= UNREAD_BUFFERS_BOUND;
    return mayNotHaveRead ? SendEnd::ProbablyRefused : SendEnd::ConnectionBroken;
}

uint32_t FileAtDataOffset(const std::vector<uint64_t>& sizes, uint64_t dataSent)
{
    uint64_t end = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Example: sizes {5, 0, 3} with dataSent 5 give file 2, since the empty file also ends at
        // 5 and counts as sent; dataSent 8 gives 3.
        end += sizes[i];
        if (end > dataSent) return static_cast<uint32_t>(i);
    }
    return static_cast<uint32_t>(sizes.size());
}
