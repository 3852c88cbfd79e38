#include "app/ansi_text.h"

#include <windows.h>

namespace {

std::wstring Widen(const std::string& text, DWORD flags)
{
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, flags, text.data(), size, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, flags, text.data(), size, &wide[0], length);
    return wide;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text) { return Widen(text, 0); }

std::string Utf8FromAnsi(const std::string& text)
{
    const std::wstring wide = Widen(text, MB_ERR_INVALID_CHARS);
    if (wide.empty()) return std::string();
    const int wideLength = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], length, nullptr, nullptr);
    return utf8;
}
