/*
 * Writes and reads the batch header. BuildTransferHeader turns a file list into stream pieces.
 * ReadTransferHeader drives a TransferHeaderReader through Count, then NameLength, Name and Size
 * for each file, then Done, or Invalid where a bound is broken. Number fields gather in
 * `fieldBytes` across calls through CollectField. Names are appended to the last entry of `files`
 * as their bytes arrive.
 */
#include "transfer/transfer_header.h"

#include <algorithm>
#include <cstring>

namespace {

std::string BigEndian32(uint32_t value)
{
    std::string bytes(4, '\0');
    // Filling from the last index backwards puts the most significant byte first: 0x01020304
    // becomes bytes 01 02 03 04.
    for (int i = 3; i >= 0; --i) {
        bytes[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

std::string LittleEndian64(uint64_t value)
{
    std::string bytes(8, '\0');
    for (size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

using Field = TransferHeaderReader::Field;

// Bytes of the number fields: the count and a name's length, a file's size.
constexpr size_t COUNT_BYTES = 4;
constexpr size_t SIZE_BYTES = 8;

int32_t Signed32BigEndian(const unsigned char* bytes)
{
    const uint32_t raw = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    // A negative value passes through unchanged. TakeCount treats a count of 0 or less as a batch
    // with no files, and TakeNameLength rejects a negative name length.
    return static_cast<int32_t>(raw);  // two's complement, as the peer wrote it
}

uint64_t Unsigned64LittleEndian(const unsigned char* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

size_t FieldSize(Field field) { return field == Field::Size ? SIZE_BYTES : COUNT_BYTES; }

// Collects the bytes of a number field; true once it is whole.
bool CollectField(TransferHeaderReader& reader, const char* data, size_t length, size_t& at)
{
    // Example: a size field with 3 bytes already in, given 2 new bytes, takes both. That reaches 5
    // of 8, so it returns false and waits for the next call.
    const size_t want = FieldSize(reader.field) - reader.fieldFilled;
    const size_t piece = std::min(want, length - at);
    std::memcpy(reader.fieldBytes + reader.fieldFilled, data + at, piece);
    reader.fieldFilled += piece;
    at += piece;
    if (reader.fieldFilled < FieldSize(reader.field)) return false;
    // Reset so the next number field starts filling at byte 0.
    reader.fieldFilled = 0;
    return true;
}

// The field after a file's size: the next name's length, or the end.
Field AfterFile(const TransferHeaderReader& reader)
{
    // `files` already holds the entry just completed. A count of 0 or less went straight to Done,
    // so fileCount is positive here.
    return reader.files.size() < static_cast<size_t>(reader.fileCount) ? Field::NameLength : Field::Done;
}

void TakeCount(TransferHeaderReader& reader)
{
    reader.fileCount = Signed32BigEndian(reader.fieldBytes);
    // Checked before any entry is created, so a huge announced count costs no memory.
    if (reader.fileCount > MAX_TRANSFER_FILE_COUNT) {
        reader.field = Field::Invalid;
        return;
    }
    reader.field = reader.fileCount <= 0 ? Field::Done : Field::NameLength;
}

void TakeNameLength(TransferHeaderReader& reader)
{
    const int32_t nameLength = Signed32BigEndian(reader.fieldBytes);
    // The cumulative bound is tested before `nameBytes` grows. Each length is at most 4096 and the
    // running sum at most 8 MiB, so the addition cannot overflow.
    if (nameLength < 0 || nameLength > MAX_TRANSFER_NAME_LEN ||
        reader.nameBytes + static_cast<size_t>(nameLength) > MAX_TRANSFER_NAME_BYTES) {
        reader.field = Field::Invalid;
        return;
    }
    reader.nameLength = static_cast<size_t>(nameLength);
    reader.nameBytes += reader.nameLength;
    // The entry starts empty. Its name grows only by bytes that arrive in TakeNameBytes, not by
    // the announced length.
    reader.files.emplace_back();
    reader.field = Field::Name;
}

// Appends what arrived of the name being read; true once it is whole.
bool TakeNameBytes(TransferHeaderReader& reader, const char* data, size_t length, size_t& at)
{
    std::string& name = reader.files.back().name;
    // Takes the smaller of what the name still lacks and what is left of the input.
    const size_t piece = std::min(reader.nameLength - name.size(), length - at);
    name.append(data + at, piece);
    reader.nameBytesArrived += piece;
    at += piece;
    if (name.size() < reader.nameLength) return false;
    reader.field = Field::Size;
    return true;
}

}  // namespace

std::vector<std::string> BuildTransferHeader(const std::vector<TransferFile>& files)
{
    std::vector<std::string> pieces;
    pieces.push_back(BigEndian32(static_cast<uint32_t>(files.size())));
    for (const TransferFile& file : files) {
        pieces.push_back(BigEndian32(static_cast<uint32_t>(file.name.size())));
        pieces.push_back(file.name);
        pieces.push_back(LittleEndian64(file.size));
    }
    return pieces;
}

HeaderState ReadTransferHeader(TransferHeaderReader& reader, const char* data, size_t length, size_t& taken)
{
    size_t at = 0;
    while (reader.field != Field::Done && reader.field != Field::Invalid) {
        // A name of length 0 is whole before any byte of it arrives.
        if (reader.field == Field::Name) {
            if (!TakeNameBytes(reader, data, length, at)) break;
            continue;
        }
        // This sits after the Name branch so a zero-length name still completes when no input is
        // left.
        if (at == length) break;
        if (!CollectField(reader, data, length, at)) break;
        switch (reader.field) {
        case Field::Count:
            TakeCount(reader);
            break;
        case Field::NameLength:
            TakeNameLength(reader);
            break;
        default:
            // Only Size reaches here: Name is handled above, and the loop condition excludes Done
            // and Invalid.
            reader.files.back().size = Unsigned64LittleEndian(reader.fieldBytes);
            reader.field = AfterFile(reader);
            break;
        }
    }
    // `at` stops at the header's last byte, so `data + taken` is where the file data begins.
    taken = at;
    if (reader.field == Field::Done) return HeaderState::Complete;
    return reader.field == Field::Invalid ? HeaderState::Invalid : HeaderState::Incomplete;
}

size_t HeaderMemory(const TransferHeaderReader& reader)
{
    // Uses capacity, not size, since the vector may have reserved room beyond its entries.
    return reader.nameBytesArrived + reader.files.capacity() * sizeof(TransferFile);
}
