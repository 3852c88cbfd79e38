// Any bytes: parsing never fails badly, and what parses builds back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "transfer/batch_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::optional<BatchReply> reply = ParseBatchReply(bytes, size);
    if (reply && BuildBatchReply(*reply) != std::string(bytes, size)) std::abort();
    return 0;
}
