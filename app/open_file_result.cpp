#include "app/open_file_result.h"

// Length of the NUL-terminated string at `offset`, bounded by the buffer end.
static size_t BoundedLength(const char* buffer, size_t size, size_t offset)
{
    size_t length = 0;
    while (offset + length < size && buffer[offset + length] != '\0') ++length;
    return length;
}

std::vector<std::string> ParseOpenFileResult(const char* buffer, size_t size)
{
    std::vector<std::string> paths;
    if (size == 0) return paths;
    const size_t dirLength = BoundedLength(buffer, size, 0);
    if (dirLength == size) return paths;  // cut off
    const std::string dir(buffer, dirLength);
    size_t offset = dirLength + 1;
    if (offset >= size || buffer[offset] == '\0') {
        if (!dir.empty()) paths.push_back(dir);
        return paths;
    }
    while (offset < size && buffer[offset] != '\0') {
        const size_t nameLength = BoundedLength(buffer, size, offset);
        if (offset + nameLength == size) return {};  // a name cut off
        paths.push_back(dir + "\\" + std::string(buffer + offset, nameLength));
        offset += nameLength + 1;
    }
    if (offset >= size) return {};  // no empty name closes the list
    return paths;
}
