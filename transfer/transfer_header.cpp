#include "transfer/transfer_header.h"

#include <algorithm>

namespace {

// Names arrive in pieces of at most this many bytes, so the string grows only
// as bytes come in.
constexpr size_t NAME_READ_CHUNK = 4096;

std::string BigEndian32(uint32_t value)
{
    std::string bytes(4, '\0');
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

bool ReadSigned32(const HeaderByteSource& readExactly, int32_t& value)
{
    unsigned char bytes[4];
    if (!readExactly(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
    const uint32_t raw = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    value = static_cast<int32_t>(raw);  // two's complement, as the peer wrote it
    return true;
}

bool ReadUnsigned64LittleEndian(const HeaderByteSource& readExactly, uint64_t& value)
{
    unsigned char bytes[8];
    if (!readExactly(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
    value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return true;
}

bool ReadName(const HeaderByteSource& readExactly, size_t length, std::string& name)
{
    char chunk[NAME_READ_CHUNK];
    while (name.size() < length) {
        const size_t piece = std::min(NAME_READ_CHUNK, length - name.size());
        if (!readExactly(chunk, piece)) return false;
        name.append(chunk, piece);
    }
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

std::optional<std::vector<TransferFile>> ParseTransferHeader(const HeaderByteSource& readExactly)
{
    int32_t fileCount = 0;
    if (!ReadSigned32(readExactly, fileCount)) return std::nullopt;
    if (fileCount > MAX_TRANSFER_FILE_COUNT) return std::nullopt;

    std::vector<TransferFile> files;
    size_t nameBytes = 0;
    for (int32_t i = 0; i < fileCount; ++i) {
        int32_t nameLen = 0;
        if (!ReadSigned32(readExactly, nameLen)) return std::nullopt;
        if (nameLen < 0 || nameLen > MAX_TRANSFER_NAME_LEN) return std::nullopt;
        nameBytes += static_cast<size_t>(nameLen);
        if (nameBytes > MAX_TRANSFER_NAME_BYTES) return std::nullopt;

        TransferFile file;
        if (!ReadName(readExactly, static_cast<size_t>(nameLen), file.name)) return std::nullopt;
        if (!ReadUnsigned64LittleEndian(readExactly, file.size)) return std::nullopt;
        files.push_back(std::move(file));
    }
    return files;
}
