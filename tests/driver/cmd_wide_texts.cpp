// Texts of controls as UTF-16, for names that code page 936 cannot spell (the
// other commands hand texts over in the ANSI code page, where such names
// become '?').
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "tests/driver/driver_util.h"

namespace {

// Hex of the UTF-16LE units of a wide text.
std::string Utf16Hex(const std::wstring& text)
{
    std::string bytes;
    for (const wchar_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return Hex(bytes);
}

// listbox-utf16 HWND ID: JSON list of a list box's entries, each as hex of
// its UTF-16LE units (what the list shows, whether it was filled with the
// ANSI or the wide messages).
int ListBoxUtf16(const std::vector<std::string>& a)
{
    if (a.size() < 2) return EXIT_USAGE;
    const HWND list = GetDlgItem(ParseHwnd(a[0]), static_cast<int>(ParseNumber(a[1])));
    if (list == nullptr) return EXIT_NOT_FOUND;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    std::printf("[");
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
        std::wstring text(length > 0 ? static_cast<size_t>(length) + 1 : 1, L'\0');
        if (length > 0) SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(wcslen(text.c_str()));
        std::printf("%s\"%s\"", i ? "," : "", Utf16Hex(text).c_str());
    }
    std::printf("]\n");
    return EXIT_OK;
}

static RegisterCommand r1("listbox-utf16", "HWND ID", ListBoxUtf16);

}  // namespace
