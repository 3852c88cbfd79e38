/*
 * Converts text between byte code pages and UTF-16 with MultiByteToWideChar and
 * WideCharToMultiByte, each in two passes: the first learns the length and the second fills a
 * buffer of exactly that size. Widen serves every bytes-to-UTF-16 direction, and the two
 * UTF-16-to-bytes functions repeat the same pattern. Empty input, and any conversion the system
 * refuses, give an empty result.
 */
#include "app/ansi_text.h"

#include <windows.h>

namespace {

// Named outright so that the program's texts decode the same whatever the system's ANSI code page
// is.
constexpr UINT CODE_PAGE_936 = 936;

std::wstring Widen(UINT codePage, const std::string& text, DWORD flags)
{
    // Converting zero bytes makes the system call fail, so empty input returns here instead.
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    // Sizing pass: with no buffer the call gives the characters needed, and with an explicit size
    // no terminating NUL is counted.
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    // Zero also comes back when MB_ERR_INVALID_CHARS meets a byte that is no character.
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, &wide[0], length);
    return wide;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text) { return Widen(CP_ACP, text, 0); }

std::string AnsiFromWide(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int wideLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string ansi(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, &ansi[0], length, nullptr, nullptr);
    return ansi;
}

std::string Utf8FromAnsi(const std::string& text)
{
    // The flag makes any invalid byte fail the whole call, so the result is then empty.
    const std::wstring wide = Widen(CP_ACP, text, MB_ERR_INVALID_CHARS);
    return wide.empty() ? std::string() : Utf8FromWide(wide);
}

std::wstring WideFromCp936(const std::string& text) { return Widen(CODE_PAGE_936, text, 0); }

std::string Utf8FromWide(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int wideLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, &utf8[0], length, nullptr, nullptr);
    return utf8;
}

std::wstring WideFromUtf8(const std::string& text) { return Widen(CP_UTF8, text, MB_ERR_INVALID_CHARS); }
