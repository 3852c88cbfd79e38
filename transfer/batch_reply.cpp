/*
 * Turns a BatchReply into its 16 wire bytes and back. Parsing is strict: the length, the tag, the
 * version, a known kind and cause, and a zero byte 7 must all hold, or no reply is returned.
 */
#include "transfer/batch_reply.h"

namespace {

constexpr char REPLY_TAG[] = "FTRP";
constexpr size_t REPLY_TAG_LENGTH = 4;
constexpr uint8_t REPLY_VERSION = 1;

// Writes the most significant byte first, so 258 becomes 00 00 01 02 at offsets at to at+3.
void PutBigEndian32(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

uint32_t GetBigEndian32(const char* bytes)
{
    uint32_t value = 0;
    // The unsigned char cast keeps bytes of 0x80 and above from sign-extending into the higher
    // bits of the value.
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// These must match ReplyKind 1 to 3 and StopCause 0 to 6; a value added to either enum is rejected
// on parsing until these ranges grow too.
bool IsKnownKind(uint8_t kind) { return kind >= 1 && kind <= 3; }
bool IsKnownCause(uint8_t cause) { return cause <= 6; }

}  // namespace

std::string BuildBatchReply(const BatchReply& reply)
{
    std::string bytes(BATCH_REPLY_SIZE, '\0');
    bytes.replace(0, REPLY_TAG_LENGTH, REPLY_TAG);
    bytes[4] = static_cast<char>(REPLY_VERSION);
    bytes[5] = static_cast<char>(reply.kind);
    bytes[6] = static_cast<char>(reply.cause);
    PutBigEndian32(bytes, 8, reply.fileIndex);
    PutBigEndian32(bytes, 12, reply.filesStored);
    return bytes;
}

std::optional<BatchReply> ParseBatchReply(const char* bytes, size_t length)
{
    if (length != BATCH_REPLY_SIZE) return std::nullopt;
    if (std::string(bytes, REPLY_TAG_LENGTH) != REPLY_TAG) return std::nullopt;
    if (static_cast<uint8_t>(bytes[4]) != REPLY_VERSION) return std::nullopt;
    const uint8_t kind = static_cast<uint8_t>(bytes[5]);
    const uint8_t cause = static_cast<uint8_t>(bytes[6]);
    if (!IsKnownKind(kind) || !IsKnownCause(cause) || bytes[7] != 0) return std::nullopt;
    BatchReply reply;
    reply.kind = static_cast<ReplyKind>(kind);
    reply.cause = static_cast<StopCause>(cause);
    reply.fileIndex = GetBigEndian32(bytes + 8);
    reply.filesStored = GetBigEndian32(bytes + 12);
    return reply;
}
