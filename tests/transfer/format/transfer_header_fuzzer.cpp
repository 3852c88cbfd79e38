// Feeds arbitrary bytes to the header parser. Whatever parses must build back
// into exactly the bytes that the parser consumed.
#include <cstring>

#include "transfer/transfer_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t taken = 0;
    const HeaderByteSource source = [&](char* dest, size_t count) {
        if (count > 4096) __builtin_trap();  // the parser must never ask for an announced length at once
        if (size - taken < count) return false;
        if (count > 0) std::memcpy(dest, data + taken, count);
        taken += count;
        return true;
    };
    const auto files = ParseTransferHeader(source);
    if (!files) return 0;
    if (files->size() > static_cast<size_t>(MAX_TRANSFER_FILE_COUNT)) __builtin_trap();

    std::string rebuilt;
    for (const std::string& piece : BuildTransferHeader(*files)) rebuilt += piece;
    // A count of 0 or less parses as an empty batch, which builds back as 0.
    const bool emptyBatch = files->empty();
    if (!emptyBatch && (rebuilt.size() != taken || std::memcmp(rebuilt.data(), data, taken) != 0)) __builtin_trap();
    if (emptyBatch && taken != 4) __builtin_trap();
    return 0;
}
