// Commands for the transfer tests and benchmarks: put a target device into
// the target box without waiting for a beacon, and fill the file list with
// more entries than the Open dialog can hand over at once.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/driver/driver_util.h"

namespace {

std::wstring Wide(const std::string& ansi)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], length);
    return wide;
}

// combo-add HWND ID TEXT_HEX: appends an entry (ANSI bytes) to a combo box
// and selects it. The system carries the string of CB_ADDSTRING across
// processes for a box that holds strings; it goes as UTF-16, since Wine
// passes the ANSI form of such strings between processes unconverted.
int ComboAdd(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    const HWND combo = GetDlgItem(ParseHwnd(a[0]), static_cast<int>(ParseNumber(a[1])));
    if (combo == nullptr) return EXIT_NOT_FOUND;
    const std::wstring text = Wide(FromHex(a[2]));
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (index < 0) return EXIT_NOT_FOUND;
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    std::printf("%lld\n", static_cast<long long>(index));
    return EXIT_OK;
}

// list-select-all HWND ID: selects every entry of a multi-select list box.
int ListSelectAll(const std::vector<std::string>& a)
{
    if (a.size() < 2) return EXIT_USAGE;
    const HWND list = GetDlgItem(ParseHwnd(a[0]), static_cast<int>(ParseNumber(a[1])));
    if (list == nullptr) return EXIT_NOT_FOUND;
    return SendMessageA(list, LB_SETSEL, TRUE, -1) == LB_ERR ? EXIT_NOT_FOUND : EXIT_OK;
}

// hold-file PATH_HEX SHARE FLAG_FILE: opens a file for reading and writing
// (creating it when missing) with the share mode SHARE (1 read, 2 write,
// 4 delete, summed), as another program holds a file it works on; writes
// FLAG_FILE + ".held" once it holds it, and lets go when FLAG_FILE exists
// (or after five minutes).
int HoldFile(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    const std::wstring path = Wide(FromHex(a[0]));
    const DWORD share = static_cast<DWORD>(ParseNumber(a[1]));
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("error %lu\n", static_cast<unsigned long>(GetLastError()));
        return EXIT_NOT_FOUND;
    }
    const std::string held = a[2] + ".held";
    CloseHandle(CreateFileA(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    for (DWORD waited = 0; waited < 300000 && GetFileAttributesA(a[2].c_str()) == INVALID_FILE_ATTRIBUTES; waited += 50)
        Sleep(50);
    CloseHandle(file);
    return EXIT_OK;
}

static RegisterCommand r1("combo-add", "HWND ID TEXT_HEX", ComboAdd);
static RegisterCommand r4("hold-file", "PATH_HEX SHARE FLAG_FILE", HoldFile);
static RegisterCommand r3("list-select-all", "HWND ID", ListSelectAll);

}  // namespace
