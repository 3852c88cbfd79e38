// Feeds arbitrary bytes to the header reader, in pieces whose sizes the
// input's first byte chooses. Whatever completes must build back into exactly
// the bytes that the reader took, and the reader never holds much more than
// the bytes it was given.
#include <algorithm>
#include <cstring>

#include "transfer/transfer_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t step = data[0] == 0 ? size : data[0];
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    TransferHeaderReader reader;
    HeaderState state = HeaderState::Incomplete;
    size_t taken = 0;
    for (size_t at = 0; at < length && state == HeaderState::Incomplete;) {
        const size_t piece = std::min(step, length - at);
        size_t used = 0;
        state = ReadTransferHeader(reader, stream + at, piece, used);
        if (used > piece) __builtin_trap();
        if (state == HeaderState::Incomplete && used != piece) __builtin_trap();
        taken += used;
        at += piece;
        // Names arrived plus the entries: never more than a fixed amount per
        // byte given (an entry of 40 bytes for every 12-byte field pair).
        if (HeaderMemory(reader) > 64 + 8 * (at + 16)) __builtin_trap();
    }
    if (state != HeaderState::Complete) return 0;
    if (reader.files.size() > static_cast<size_t>(MAX_TRANSFER_FILE_COUNT)) __builtin_trap();

    std::string rebuilt;
    for (const std::string& piece : BuildTransferHeader(reader.files)) rebuilt += piece;
    // A count of 0 or less reads as an empty batch, which builds back as 0.
    const bool emptyBatch = reader.files.empty();
    if (!emptyBatch && (rebuilt.size() != taken || std::memcmp(rebuilt.data(), stream, taken) != 0)) __builtin_trap();
    if (emptyBatch && taken != 4) __builtin_trap();
    return 0;
}
