// Commands for the transfer tests: put a target device into the target box
// without waiting for a beacon.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/driver/driver_util.h"

namespace {

// combo-add HWND ID TEXT_HEX: appends an entry (ANSI bytes) to a combo box
// and selects it. The system carries the string of CB_ADDSTRING across
// processes for a box that holds strings; it goes as UTF-16, since Wine
// passes the ANSI form of such strings between processes unconverted.
int ComboAdd(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    const HWND combo = GetDlgItem(ParseHwnd(a[0]), static_cast<int>(ParseNumber(a[1])));
    if (combo == nullptr) return EXIT_NOT_FOUND;
    const std::string text = FromHex(a[2]);
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    if (index < 0) return EXIT_NOT_FOUND;
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    std::printf("%lld\n", static_cast<long long>(index));
    return EXIT_OK;
}

static RegisterCommand r1("combo-add", "HWND ID TEXT_HEX", ComboAdd);

}  // namespace
