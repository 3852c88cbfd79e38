// Commands that find windows and read their controls.
#include <cstdio>

#include "tests/driver/driver_util.h"

namespace {

// Prints one JSON member as "name":[left,top,width,height], with the caller adding the commas
// around it; left 10 and right 110 give a width of 100.
void PrintRect(const char* name, const RECT& r)
{
    std::printf("\"%s\":[%ld,%ld,%ld,%ld]", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// wait-window CLASS [TIMEOUT_MS] [TITLE_HEX]: the first visible top-level
// window of the class (with that exact title when given).
int WaitWindow(const std::vector<std::string>& a)
{
    if (a.empty()) return EXIT_USAGE;
    // With no TIMEOUT_MS the wait is 10 s. ParseNumber reads with base 0, so "0x2710" works as
    // well as "10000".
    const DWORD timeout = a.size() > 1 ? static_cast<DWORD>(ParseNumber(a[1])) : 10000;
    // An empty title matches any window of the class. A title is empty when none is given or when
    // the hex decodes to nothing.
    const std::string title = a.size() > 2 ? FromHex(a[2]) : std::string();
    // WaitFor calls this every 20 ms, and each call enumerates the windows afresh, so a window
    // that shows late is still found. The first match in EnumWindows order wins.
    const HWND found = WaitFor(timeout, [&]() -> HWND {
        for (HWND w : TopLevelWindows(a[0]))
            if (title.empty() || WindowText(w) == title) return w;
        return nullptr;
    });
    if (found == nullptr) return EXIT_NOT_FOUND;
    // The handle is printed in decimal, the form that ParseHwnd reads back in later commands.
    std::printf("%lld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(found)));
    return EXIT_OK;
}

// windows [CLASS]: JSON list of visible top-level windows.
int Windows(const std::vector<std::string>& a)
{
    std::printf("[");
    bool first = true;
    // With no CLASS, TopLevelWindows gets an empty name and lists every visible top-level window.
    for (HWND w : TopLevelWindows(a.empty() ? "" : a[0])) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        // The text goes out as hex of its ANSI bytes and the class as an escaped JSON string. The
        // owner is 0 for an unowned window.
        std::printf("%s{\"hwnd\":%lld,\"class\":%s,\"text\":\"%s\",\"pid\":%lu,\"owner\":%lld}", first ? "" : ",",
                    static_cast<long long>(reinterpret_cast<INT_PTR>(w)), JsonString(WindowClass(w)).c_str(),
                    Hex(WindowText(w)).c_str(), pid,
                    static_cast<long long>(reinterpret_cast<INT_PTR>(GetWindow(w, GW_OWNER))));
        first = false;
    }
    std::printf("]\n");
    return EXIT_OK;
}

// info HWND: class, text, styles, outer rectangle, client size, state, icons.
int Info(const std::vector<std::string>& a)
{
    if (a.empty()) return EXIT_USAGE;
    const HWND w = ParseHwnd(a[0]);
    // The handle comes from the command line and may name a window that is gone, so it is checked
    // before any query.
    if (!IsWindow(w)) return EXIT_NOT_FOUND;
    RECT outer, client;
    GetWindowRect(w, &outer);
    GetClientRect(w, &client);
    // WM_GETICON gives 0 when no icon of that size is set, so same_icon is also true when neither
    // icon is set.
    const LRESULT smallIcon = SendMessageA(w, WM_GETICON, ICON_SMALL, 0);
    const LRESULT bigIcon = SendMessageA(w, WM_GETICON, ICON_BIG, 0);
    std::printf("{\"class\":%s,\"text\":\"%s\",\"style\":%lu,\"exstyle\":%lu,", JsonString(WindowClass(w)).c_str(),
                Hex(WindowText(w)).c_str(), static_cast<unsigned long>(GetWindowLongPtrA(w, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongPtrA(w, GWL_EXSTYLE)));
    PrintRect("rect", outer);
    std::printf(",");
    PrintRect("client", client);
    std::printf(",\"enabled\":%s,\"visible\":%s,\"small_icon\":%lld,\"big_icon\":%lld,\"same_icon\":%s,\"owner\":%lld}\n",
                IsWindowEnabled(w) ? "true" : "false", IsWindowVisible(w) ? "true" : "false",
                static_cast<long long>(smallIcon), static_cast<long long>(bigIcon),
                smallIcon == bigIcon ? "true" : "false",
                static_cast<long long>(reinterpret_cast<INT_PTR>(GetWindow(w, GW_OWNER))));
    return EXIT_OK;
}

// controls HWND: the children in creation order, with rectangles in the
// parent's client coordinates.
int Controls(const std::vector<std::string>& a)
{
    if (a.empty()) return EXIT_USAGE;
    const HWND parent = ParseHwnd(a[0]);
    if (!IsWindow(parent)) return EXIT_NOT_FOUND;
    std::printf("[");
    bool first = true;
    // Children stand in creation order from the first child on.
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        // A null source maps from screen coordinates. The RECT's two corners are converted in
        // place to the parent's client area.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        std::printf("%s{\"class\":%s,\"text\":\"%s\",", first ? "" : ",", JsonString(WindowClass(c)).c_str(),
                    Hex(WindowText(c)).c_str());
        PrintRect("rect", r);
        // The font is the HFONT handle from WM_GETFONT, which is 0 when the control draws with the
        // system font.
        std::printf(",\"style\":%lu,\"exstyle\":%lu,\"id\":%ld,\"enabled\":%s,\"font\":%lld}",
                    static_cast<unsigned long>(GetWindowLongPtrA(c, GWL_STYLE)),
                    static_cast<unsigned long>(GetWindowLongPtrA(c, GWL_EXSTYLE)),
                    static_cast<long>(GetWindowLongPtrA(c, GWLP_ID)), IsWindowEnabled(c) ? "true" : "false",
                    static_cast<long long>(SendMessageA(c, WM_GETFONT, 0, 0)));
        first = false;
    }
    std::printf("]\n");
    return EXIT_OK;
}

// These run during static initialisation and add each name to DriverCommands(). Registering a name
// a second time would replace the earlier entry.
static RegisterCommand r1("wait-window", "CLASS [TIMEOUT_MS] [TITLE_HEX]", WaitWindow);
static RegisterCommand r2("windows", "[CLASS]", Windows);
static RegisterCommand r3("info", "HWND", Info);
static RegisterCommand r4("controls", "HWND", Controls);

}  // namespace
