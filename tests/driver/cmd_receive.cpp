// Commands for the receiving tests: the entries of a list box as the program
// holds them (Wine hands LB_GETTEXT sent with SendMessageA from another
// process back as UTF-16, so the entries are read as UTF-16 and converted to
// the ANSI code page here), and a button pressed or a window found with the
// moment it happened, on the clock that Python's time.time() reads, so that a
// test can time what a peer on another host saw against it.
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

// The wall clock in seconds since 1970, as precise as the system has it.
double UnixTimeNow()
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr unsigned long long EPOCH_DIFFERENCE = 116444736000000000ull;  // 1601 to 1970 in 100 ns
    return static_cast<double>(ticks - EPOCH_DIFFERENCE) / 1e7;
}

// command-at HWND ID: clicks button ID of a window (posted, as "command"
// does) and prints the time just before it.
int CommandAt(const std::vector<std::string>& a)
{
    if (a.size() < 2) return EXIT_USAGE;
    const HWND window = ParseHwnd(a[0]);
    const int id = static_cast<int>(ParseNumber(a[1]));
    const double at = UnixTimeNow();
    if (!PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id))))
        return EXIT_NOT_FOUND;
    std::printf("%.6f\n", at);
    return EXIT_OK;
}

// wait-window-at CLASS TIMEOUT_MS TITLE_HEX: waits for the window as
// wait-window does; prints {"hwnd":..,"at":..} with the time it was first seen.
int WaitWindowAt(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    const std::string title = FromHex(a[2]);
    const HWND found = WaitFor(static_cast<DWORD>(ParseNumber(a[1])), [&]() -> HWND {
        for (HWND w : TopLevelWindows(a[0]))
            if (WindowText(w) == title) return w;
        return nullptr;
    });
    if (found == nullptr) return EXIT_NOT_FOUND;
    std::printf("{\"hwnd\":%lld,\"at\":%.6f}\n", static_cast<long long>(reinterpret_cast<INT_PTR>(found)), UnixTimeNow());
    return EXIT_OK;
}

static RegisterCommand r1("listbox-texts", "HWND ID", ListBoxTexts);
static RegisterCommand r2("command-at", "HWND ID", CommandAt);
static RegisterCommand r3("wait-window-at", "CLASS TIMEOUT_MS TITLE_HEX", WaitWindowAt);

}  // namespace
