// Commands for the receiving tests: the entries of a list box as the program
// holds them. Wine hands LB_GETTEXT sent with SendMessageA from another
// process back as UTF-16, so the entries are read as UTF-16 and converted to
// the ANSI code page here.
#include <windows.h>

#include <cstdio>

#include "tests/driver/driver_util.h"

namespace {

std::string ListBoxEntry(HWND list, LRESULT index)
{
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length <= 0) return std::string();
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&wide[0]));
    if (copied <= 0) return std::string();
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(copied), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(copied), &text[0], bytes, nullptr, nullptr);
    return text;
}

// listbox-texts HWND ID: JSON list of the entries' texts (hex of their bytes).
int ListBoxTexts(const std::vector<std::string>& a)
{
    if (a.size() < 2) return EXIT_USAGE;
    const HWND list = GetDlgItem(ParseHwnd(a[0]), static_cast<int>(ParseNumber(a[1])));
    if (list == nullptr) return EXIT_NOT_FOUND;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    std::printf("[");
    for (LRESULT i = 0; i < count; ++i) std::printf("%s\"%s\"", i ? "," : "", Hex(ListBoxEntry(list, i)).c_str());
    std::printf("]\n");
    return EXIT_OK;
}

static RegisterCommand r1("listbox-texts", "HWND ID", ListBoxTexts);

}  // namespace
