#include "app/open_file_result.h"

#include "app/picked_files.h"

namespace {

// Length of the NUL-terminated string at `offset`, bounded by the buffer end.
size_t BoundedLength(const wchar_t* buffer, size_t size, size_t offset)
{
    size_t length = 0;
    while (offset + length < size && buffer[offset + length] != L'\0') ++length;
    return length;
}

}  // namespace

std::vector<std::wstring> ParseOpenFileResult(const wchar_t* buffer, size_t size)
{
    std::vector<std::wstring> paths;
    if (size == 0) return paths;
    const size_t dirLength = BoundedLength(buffer, size, 0);
    if (dirLength == size) return paths;  // cut off
    const std::wstring dir(buffer, dirLength);
    size_t offset = dirLength + 1;
    if (offset >= size || buffer[offset] == L'\0') {
        if (!dir.empty()) paths.push_back(dir);
        return paths;
    }
    while (offset < size && buffer[offset] != L'\0') {
        const size_t nameLength = BoundedLength(buffer, size, offset);
        if (offset + nameLength == size) return {};  // a name cut off
        paths.push_back(PathInFolder(dir, std::wstring(buffer + offset, nameLength)));
        offset += nameLength + 1;
    }
    if (offset >= size) return {};  // no empty name closes the list
    return paths;
}
