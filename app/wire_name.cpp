// For now code page 936 alone: the four-byte forms come with the GB 18030 core.
#include "app/wire_name.h"

#include <windows.h>

namespace {

constexpr UINT CODE_PAGE_936 = 936;

}  // namespace

std::string WireNameFromWide(const std::wstring& name)
{
    if (name.empty()) return std::string();
    const int wideLength = static_cast<int>(name.size());
    const int length = WideCharToMultiByte(CODE_PAGE_936, 0, name.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CODE_PAGE_936, 0, name.data(), wideLength, &bytes[0], length, nullptr, nullptr);
    return bytes;
}

std::optional<std::wstring> WideFromWireName(const std::string& bytes)
{
    if (bytes.empty()) return std::wstring();
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CODE_PAGE_936, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring name(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CODE_PAGE_936, MB_ERR_INVALID_CHARS, bytes.data(), size, &name[0], length);
    return name;
}
