// The sending end's reply reader on arbitrary bytes in arbitrary pieces:
// it never reads past its buffer, and what it takes for a reply parses as one.
#include <cstddef>
#include <cstdint>

#include "transfer/outgoing_outcome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first byte cuts the rest into receives of 1..16 bytes.
    const size_t step = data[0] % BATCH_REPLY_SIZE + 1;
    ReplyReader reader;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;
    while (left != 0) {
        const size_t piece = left < step ? left : step;
        const std::optional<BatchReply> reply = TakeReplyBytes(reader, bytes, piece);
        if (reply && !ParseBatchReply(reader.bytes, BATCH_REPLY_SIZE)) __builtin_trap();
        if (reply) OutcomeOfReply(*reply, piece % 2 == 0, 0);
        bytes += piece;
        left -= piece;
    }
    return 0;
}
