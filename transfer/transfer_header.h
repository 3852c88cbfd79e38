#pragma once
// The transfer header: the one definition of the batch header for both ends.
// No platform include, so it is tested and fuzzed on its own.
//
// Stream: fileCount (BE32), then per file nameLen (BE32), the name bytes and
// the size (LE64), then the data of every file in header order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One announced file: its name as the sender's bytes and its data size.
struct TransferFile {
    std::string name;
    uint64_t size = 0;
};

inline bool operator==(const TransferFile& a, const TransferFile& b) { return a.name == b.name && a.size == b.size; }

// Bounds that no real batch comes near. A header beyond them is treated as a
// broken one, so a hostile peer can neither stall the receiver in a huge list
// nor make it hold more than a few megabytes of names.
constexpr int32_t MAX_TRANSFER_FILE_COUNT = 100000;
constexpr int32_t MAX_TRANSFER_NAME_LEN = 4096;                // Windows names are far shorter
constexpr size_t MAX_TRANSFER_NAME_BYTES = 8 * 1024 * 1024;   // all names of one header together

// The header as 1 + 3N byte pieces in stream order: the count, then for each
// file its name length, its name (empty piece for an empty name), its size.
// The sending side gathers the pieces into chunks for the connection.
std::vector<std::string> BuildTransferHeader(const std::vector<TransferFile>& files);

// Fills `dest` with exactly `count` bytes and returns true, or returns false
// (connection closed, error, time-out). Never called with a count above 4096.
using HeaderByteSource = std::function<bool(char* dest, size_t count)>;

// Reads a header from `readExactly`. The count and the name lengths are
// signed: a count of 0 or less is a batch without files and nothing after the
// count is read. Any failed read, a negative name length or a header beyond
// the bounds above fails the whole parse (no partial list is returned).
// Memory grows only with the bytes actually delivered, never with a length
// that the peer merely announces.
std::optional<std::vector<TransferFile>> ParseTransferHeader(const HeaderByteSource& readExactly);
