#pragma once
// The transfer header: the one definition of the batch header for both ends.
// No platform include, so it is tested and fuzzed on its own.
//
// Stream: fileCount (BE32), then per file nameLen (BE32), the name bytes and
// the size (LE64), then the data of every file in header order.
#include <cstddef>
#include <cstdint>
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

// Reads a header from the bytes of a connection as they arrive, in pieces
// of any size: the reader keeps what it has seen between pieces, so a
// server can read many connections at once without a thread for each. The
// count and the name lengths are signed: a count of 0 or less is a batch
// without files, and the header ends after the count. A negative name
// length or a header beyond the bounds above makes it invalid. Memory grows
// only with the bytes actually delivered, never with a length that the peer
// merely announces.
struct TransferHeaderReader {
    enum class Field : uint8_t { Count, NameLength, Name, Size, Done, Invalid };
    Field field = Field::Count;
    unsigned char fieldBytes[8] = {};  // a number field as it arrives
    size_t fieldFilled = 0;
    int32_t fileCount = 0;
    size_t nameLength = 0;        // of the name being read
    size_t nameBytes = 0;         // announced for all names so far
    size_t nameBytesArrived = 0;  // of them, the bytes that arrived
    std::vector<TransferFile> files;
};

enum class HeaderState { Incomplete, Complete, Invalid };

// Takes bytes from `data` up to the end of the header and says how many it
// took in `taken` (the bytes after the header are the batch's data, left for
// the caller). Once Complete, `reader.files` is the announced list; once
// Invalid, it stays invalid.
HeaderState ReadTransferHeader(TransferHeaderReader& reader, const char* data, size_t length, size_t& taken);

// The memory a reader holds for the header so far, in bytes (names and
// entries), to bound what many connections hold together.
size_t HeaderMemory(const TransferHeaderReader& reader);
