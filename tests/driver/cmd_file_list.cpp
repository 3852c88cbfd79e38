// Commands for the file list: many files through the Open dialog, and where
// an entry or a point of a window stands on the screen (for real clicks and
// drops).
#include <windows.h>

#include <cstdio>
#include <fstream>

#include "tests/driver/driver_util.h"

namespace {

constexpr int ID_LIST_FILES = 3;
constexpr DWORD DIALOG_WAIT_MS = 10000;
constexpr DWORD FILL_WAIT_MS = 60000;
constexpr DWORD FINE_POLL_MS = 1;

// The names in a file, one per line: UTF-8 when the file starts with the
// UTF-8 mark, code page 936 bytes otherwise.
bool ReadNames(const std::string& path, std::vector<std::wstring>* names)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    bool utf8 = false;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            utf8 = true;
            line.erase(0, 3);
        }
        first = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names->push_back(WideArg((utf8 ? "u:" : "") + Hex(line)));
    }
    return true;
}

LRESULT ListCount(HWND list)
{
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutA(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, FILL_WAIT_MS, &count)) return -1;
    return static_cast<LRESULT>(count);
}

// open-dialog-list FOLDER_HEX NAMES_FILE COUNT: waits for the Open dialog,
// goes to the folder, chooses every name listed in NAMES_FILE (too many for
// a command line), confirms, and waits until the dialog is gone and the file
// list of the window that owned it holds COUNT entries. Prints how long the
// list took to fill after the dialog had closed.
int OpenDialogList(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    std::vector<std::wstring> names;
    if (!ReadNames(a[1], &names)) return EXIT_USAGE;
    std::wstring quoted;
    for (const std::wstring& name : names) quoted += (quoted.empty() ? L"\"" : L" \"") + name + L"\"";
    const LRESULT expected = static_cast<LRESULT>(ParseNumber(a[2]));
    const HWND dialog = WaitFor(DIALOG_WAIT_MS, FindOpenDialog);
    if (dialog == nullptr) return EXIT_NOT_FOUND;
    const HWND list = GetDlgItem(GetWindow(dialog, GW_OWNER), ID_LIST_FILES);
    if (!GoToFolderInOpenDialog(dialog, WideArg(a[0]))) return EXIT_NOT_FOUND;
    TypeIntoOpenDialog(dialog, quoted);

    const DWORD start = GetTickCount();
    while (IsWindow(dialog)) {
        if (GetTickCount() - start > DIALOG_WAIT_MS) return EXIT_NOT_FOUND;
        Sleep(FINE_POLL_MS);
    }
    LARGE_INTEGER frequency, closed, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&closed);
    LRESULT count = ListCount(list);
    for (;;) {
        QueryPerformanceCounter(&now);
        const double ms = 1000.0 * static_cast<double>(now.QuadPart - closed.QuadPart) / static_cast<double>(frequency.QuadPart);
        if (count == expected || ms > FILL_WAIT_MS) {
            std::printf("{\"names\":%zu,\"count\":%lld,\"ms_to_filled\":%.1f}\n", names.size(), static_cast<long long>(count), ms);
            return count == expected ? EXIT_OK : EXIT_NOT_FOUND;
        }
        Sleep(FINE_POLL_MS);
        count = ListCount(list);
    }
}

// item-point HWND ID IDX: the screen point in the middle of entry IDX of a
// list box, as {"x":..,"y":..}.
int ItemPoint(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    const HWND list = GetDlgItem(ParseHwnd(a[0]), static_cast<int>(ParseNumber(a[1])));
    if (list == nullptr) return EXIT_NOT_FOUND;
    const LRESULT index = static_cast<LRESULT>(ParseNumber(a[2]));
    const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    const LRESULT height = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    RECT client;
    GetClientRect(list, &client);
    POINT point = {client.right / 2, static_cast<LONG>((index - top) * height + height / 2)};
    if (point.y < 0 || point.y >= client.bottom) return EXIT_NOT_FOUND;  // scrolled out of sight
    ClientToScreen(list, &point);
    std::printf("{\"x\":%ld,\"y\":%ld}\n", point.x, point.y);
    return EXIT_OK;
}

// list-add HWND ID FOLDER_HEX NAMES_FILE: appends FOLDER\NAME to a list box
// for every name in NAMES_FILE, straight into the box, as a program that
// has no Add-files dialog big enough can be filled for a comparison.
int ListAdd(const std::vector<std::string>& a)
{
    if (a.size() < 4) return EXIT_USAGE;
    const HWND list = GetDlgItem(ParseHwnd(a[0]), static_cast<int>(ParseNumber(a[1])));
    if (list == nullptr) return EXIT_NOT_FOUND;
    std::vector<std::wstring> names;
    if (!ReadNames(a[3], &names)) return EXIT_USAGE;
    const std::wstring folder = WideArg(a[2]);
    for (const std::wstring& name : names) {
        const std::wstring path = folder + L"\\" + name;
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
    return EXIT_OK;
}

// wait-list-count HWND ID COUNT [TIMEOUT_MS]: waits until a list box holds
// COUNT entries; prints the milliseconds from the command's start.
int WaitListCount(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    const HWND list = GetDlgItem(ParseHwnd(a[0]), static_cast<int>(ParseNumber(a[1])));
    if (list == nullptr) return EXIT_NOT_FOUND;
    const LRESULT expected = static_cast<LRESULT>(ParseNumber(a[2]));
    const DWORD timeout = a.size() > 3 ? static_cast<DWORD>(ParseNumber(a[3])) : FILL_WAIT_MS;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (;;) {
        const LRESULT count = ListCount(list);
        QueryPerformanceCounter(&now);
        const double ms = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
        if (count == expected || ms > timeout) {
            std::printf("{\"count\":%lld,\"ms\":%.1f}\n", static_cast<long long>(count), ms);
            return count == expected ? EXIT_OK : EXIT_NOT_FOUND;
        }
        Sleep(FINE_POLL_MS);
    }
}

// client-point HWND X Y: the screen point of a point in a window's client area.
int ClientPoint(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    const HWND window = ParseHwnd(a[0]);
    if (!IsWindow(window)) return EXIT_NOT_FOUND;
    POINT point = {static_cast<LONG>(ParseNumber(a[1])), static_cast<LONG>(ParseNumber(a[2]))};
    ClientToScreen(window, &point);
    std::printf("{\"x\":%ld,\"y\":%ld}\n", point.x, point.y);
    return EXIT_OK;
}

static RegisterCommand r1("open-dialog-list", "FOLDER_HEX NAMES_FILE COUNT", OpenDialogList);
static RegisterCommand r2("item-point", "HWND ID IDX", ItemPoint);
static RegisterCommand r3("client-point", "HWND X Y", ClientPoint);
static RegisterCommand r4("list-add", "HWND ID FOLDER_HEX NAMES_FILE", ListAdd);
static RegisterCommand r5("wait-list-count", "HWND ID COUNT [TIMEOUT_MS]", WaitListCount);

}  // namespace
