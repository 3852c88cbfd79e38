// Feeds arbitrary bytes to the header reader whole, a byte at a time and in
// pieces of seven: the pieces must not change what it reads. Whatever
// completes must build back into exactly the bytes that the reader took, and
// the reader never holds much more than the bytes it was given.
#include <algorithm>
#include <cstring>

#include "transfer/transfer_header.h"

namespace {

struct Reading {
    HeaderState state = HeaderState::Incomplete;
    size_t taken = 0;
    std::vector<TransferFile> files;
};

Reading Read(const char* stream, size_t length, size_t step)
{
    TransferHeaderReader reader;
    Reading reading;
    for (size_t at = 0; at < length && reading.state == HeaderState::Incomplete;) {
        const size_t piece = std::min(step, length - at);
        size_t used = 0;
        reading.state = ReadTransferHeader(reader, stream + at, piece, used);
        if (used > piece) __builtin_trap();
        if (reading.state == HeaderState::Incomplete && used != piece) __builtin_trap();
        reading.taken += used;
        at += piece;
        // Names arrived plus the entries: never more than a fixed amount per
        // byte given (an entry of 40 bytes, its list doubling, for every
        // four-byte name length).
        if (HeaderMemory(reader) > 64 + 24 * at) __builtin_trap();
    }
    if (reading.state == HeaderState::Complete) reading.files = reader.files;
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* stream = reinterpret_cast<const char*>(data);
    const Reading whole = Read(stream, size, size == 0 ? 1 : size);
    for (size_t step : {size_t{1}, size_t{7}}) {
        const Reading pieces = Read(stream, size, step);
        if (pieces.state != whole.state || pieces.taken != whole.taken || !(pieces.files == whole.files))
            __builtin_trap();
    }
    if (whole.state != HeaderState::Complete) return 0;
    if (whole.files.size() > static_cast<size_t>(MAX_TRANSFER_FILE_COUNT)) __builtin_trap();

    std::string rebuilt;
    for (const std::string& piece : BuildTransferHeader(whole.files)) rebuilt += piece;
    // A count of 0 or less reads as an empty batch, which builds back as 0.
    const bool emptyBatch = whole.files.empty();
    if (!emptyBatch && (rebuilt.size() != whole.taken || std::memcmp(rebuilt.data(), stream, whole.taken) != 0))
        __builtin_trap();
    if (emptyBatch && whole.taken != 4) __builtin_trap();
    return 0;
}
