// Commands that act on the program: lists, buttons, messages, message boxes
// and the Open dialog.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>

#include "tests/driver/driver_util.h"

namespace {

HWND Child(const std::string& parent, const std::string& id)
{
    const HWND window = ParseHwnd(parent);
    const HWND child = GetDlgItem(window, static_cast<int>(ParseNumber(id)));
    // Said on stderr, which a failed check shows: a control that is not there
    // and a window that is gone are different faults.
    if (child == nullptr)
        std::fprintf(stderr, "no control %s in window %s (window %s, error %lu)\n", id.c_str(), parent.c_str(),
                     IsWindow(window) ? "exists" : "gone", GetLastError());
    return child;
}

bool IsCombo(HWND control) { return WindowClass(control) == "ComboBox"; }

// Readings of a list that changes while it is read, before the last one is
// printed as it is.
constexpr int LIST_READINGS = 100;
constexpr DWORD LIST_READING_PAUSE_MS = 10;

struct ListItem {
    std::string text;  // code page 936
    std::string utf8;  // exact
    bool selected;
};

// One reading of a list's entries; false when the list changed under it
// (an entry gone between the count and its text).
bool ReadListItems(HWND list, bool combo, LRESULT* current, std::vector<ListItem>* items)
{
    const LRESULT count = SendMessageA(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    *current = SendMessageA(list, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    items->clear();
    for (LRESULT i = 0; i < count; ++i) {
        // Read as UTF-16 and turn back into ANSI here: Wine hands an ANSI
        // LB_GETTEXT from another process the wide text, unconverted.
        const LRESULT length = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
        if (length < 0) return false;
        std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(&wide[0]));
        wide.resize(wcslen(wide.c_str()));
        std::string text(wide.size() * 2 + 1, '\0');
        const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), &text[0],
                                              static_cast<int>(text.size()), nullptr, nullptr);
        text.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
        const bool selected = combo ? (i == *current) : SendMessageA(list, LB_GETSEL, i, 0) > 0;
        items->push_back(ListItem{text, Utf8(wide), selected});
    }
    return SendMessageA(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0) == count &&
           SendMessageA(list, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0) == *current;
}

// list-items HWND ID: entries of a list box or combo box, and which are
// selected. The program may rebuild the list while it is read (the target
// box, when a device comes or goes): then it is read again, so that what is
// printed is the list as it was at one moment.
int ListItems(const std::vector<std::string>& a)
{
    if (a.size() < 2) return EXIT_USAGE;
    const HWND list = Child(a[0], a[1]);
    if (list == nullptr) return EXIT_NOT_FOUND;
    const bool combo = IsCombo(list);
    LRESULT current = 0;
    std::vector<ListItem> items;
    for (int reading = 0; reading < LIST_READINGS && !ReadListItems(list, combo, &current, &items); ++reading)
        Sleep(LIST_READING_PAUSE_MS);
    std::printf("{\"current\":%lld,\"items\":[", static_cast<long long>(current));
    for (size_t i = 0; i < items.size(); ++i)
        std::printf("%s{\"text\":\"%s\",\"utf8\":\"%s\",\"selected\":%s}", i ? "," : "", Hex(items[i].text).c_str(),
                    Hex(items[i].utf8).c_str(), items[i].selected ? "true" : "false");
    std::printf("]}\n");
    return EXIT_OK;
}

// list-select HWND ID IDX...: selects exactly these entries of a multi-select list.
int ListSelect(const std::vector<std::string>& a)
{
    if (a.size() < 2) return EXIT_USAGE;
    const HWND list = Child(a[0], a[1]);
    if (list == nullptr) return EXIT_NOT_FOUND;
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    for (size_t i = 2; i < a.size(); ++i) SendMessageA(list, LB_SETSEL, TRUE, ParseNumber(a[i]));
    return EXIT_OK;
}

// combo-select HWND ID IDX
int ComboSelect(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    const HWND combo = Child(a[0], a[1]);
    if (combo == nullptr) return EXIT_NOT_FOUND;
    SendMessageA(combo, CB_SETCURSEL, ParseNumber(a[2]), 0);
    return EXIT_OK;
}

// command HWND ID: what a click on the button with that ID sends its parent,
// posted so that a modal box it opens does not hold the driver.
int Command(const std::vector<std::string>& a)
{
    if (a.size() < 2) return EXIT_USAGE;
    const HWND window = ParseHwnd(a[0]);
    const int id = static_cast<int>(ParseNumber(a[1]));
    const HWND button = GetDlgItem(window, id);
    return PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button))
               ? EXIT_OK
               : EXIT_NOT_FOUND;
}

// post HWND MSG WPARAM LPARAM / send HWND MSG WPARAM LPARAM (prints the result)
int Post(const std::vector<std::string>& a)
{
    if (a.size() < 4) return EXIT_USAGE;
    return PostMessageA(ParseHwnd(a[0]), static_cast<UINT>(ParseNumber(a[1])), static_cast<WPARAM>(ParseNumber(a[2])),
                        static_cast<LPARAM>(ParseNumber(a[3])))
               ? EXIT_OK
               : EXIT_NOT_FOUND;
}

int Send(const std::vector<std::string>& a)
{
    if (a.size() < 4) return EXIT_USAGE;
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(ParseHwnd(a[0]), static_cast<UINT>(ParseNumber(a[1])), static_cast<WPARAM>(ParseNumber(a[2])),
                             static_cast<LPARAM>(ParseNumber(a[3])), SMTO_NORMAL, 10000, &result)) {
        // 1460: no answer in time; 1400: no such window.
        std::printf("error %lu\n", static_cast<unsigned long>(GetLastError()));
        return EXIT_NOT_FOUND;
    }
    std::printf("%lld\n", static_cast<long long>(result));
    return EXIT_OK;
}

// msgbox [TIMEOUT_MS]: waits for a message box and describes it.
int MsgBox(const std::vector<std::string>& a)
{
    const DWORD timeout = a.empty() ? 10000 : static_cast<DWORD>(ParseNumber(a[0]));
    const HWND box = WaitFor(timeout, FindMessageBox);
    if (box == nullptr) return EXIT_NOT_FOUND;
    std::printf("{\"hwnd\":%lld,\"owner\":%lld,\"title\":\"%s\",\"text\":\"%s\",\"title_utf8\":\"%s\","
                "\"text_utf8\":\"%s\",\"buttons\":[",
                static_cast<long long>(reinterpret_cast<INT_PTR>(box)),
                static_cast<long long>(reinterpret_cast<INT_PTR>(GetWindow(box, GW_OWNER))), Hex(WindowText(box)).c_str(),
                Hex(WindowText(MessageBoxTextControl(box))).c_str(), Hex(WindowTextUtf8(box)).c_str(),
                Hex(WindowTextUtf8(MessageBoxTextControl(box))).c_str());
    bool first = true;
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (WindowClass(c) != "Button" || !IsWindowVisible(c)) continue;
        std::printf("%s%ld", first ? "" : ",", static_cast<long>(GetWindowLongPtrA(c, GWLP_ID)));
        first = false;
    }
    std::printf("]}\n");
    return EXIT_OK;
}

// msgbox-close HWND [ID]: presses a button of the box (IDOK by default) and
// waits until the box is gone.
int MsgBoxClose(const std::vector<std::string>& a)
{
    if (a.empty()) return EXIT_USAGE;
    const HWND box = ParseHwnd(a[0]);
    const int id = a.size() > 1 ? static_cast<int>(ParseNumber(a[1])) : IDOK;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    return WaitFor(5000, [&]() -> HWND { return IsWindow(box) ? nullptr : box; }) ? EXIT_OK : EXIT_NOT_FOUND;
}

// no-msgbox MS: succeeds when no message box shows within MS milliseconds.
int NoMsgBox(const std::vector<std::string>& a)
{
    const DWORD wait = a.empty() ? 1000 : static_cast<DWORD>(ParseNumber(a[0]));
    const HWND box = WaitFor(wait, FindMessageBox);
    if (box == nullptr) return EXIT_OK;
    std::printf("{\"title\":\"%s\",\"text\":\"%s\"}\n", Hex(WindowText(box)).c_str(),
                Hex(WindowText(MessageBoxTextControl(box))).c_str());
    return EXIT_NOT_FOUND;
}

// wait-gone HWND [TIMEOUT_MS]
int WaitGone(const std::vector<std::string>& a)
{
    if (a.empty()) return EXIT_USAGE;
    const HWND w = ParseHwnd(a[0]);
    const DWORD timeout = a.size() > 1 ? static_cast<DWORD>(ParseNumber(a[1])) : 10000;
    return WaitFor(timeout, [&]() -> HWND { return IsWindow(w) ? nullptr : w; }) ? EXIT_OK : EXIT_NOT_FOUND;
}

// open-dialog FOLDER NAME...: (texts as WideArg reads them) waits for the Open dialog, goes to the
// folder, chooses the names (several as "a" "b" "c"), confirms, and waits
// until the dialog is gone (exit 1 if it stays, e.g. with an error box).
int OpenDialog(const std::vector<std::string>& a)
{
    if (a.size() < 2) return EXIT_USAGE;
    const HWND dialog = WaitFor(WINDOW_WAIT_MS, FindOpenDialog);
    if (dialog == nullptr || !GoToFolderInOpenDialog(dialog, WideArg(a[0]))) return EXIT_NOT_FOUND;
    std::wstring names;
    if (a.size() == 2) {
        names = WideArg(a[1]);
    } else {
        for (size_t i = 1; i < a.size(); ++i) names += (i > 1 ? L" \"" : L"\"") + WideArg(a[i]) + L"\"";
    }
    TypeIntoOpenDialog(dialog, names);
    return WaitFor(WINDOW_WAIT_MS, [&]() -> HWND { return IsWindow(dialog) ? nullptr : dialog; }) ? EXIT_OK
                                                                                                   : EXIT_NOT_FOUND;
}

// open-dialog-at FOLDER_HEX: waits for the Open dialog and goes to the folder,
// leaving the dialog open there (as a user who is still picking).
int OpenDialogAt(const std::vector<std::string>& a)
{
    if (a.empty()) return EXIT_USAGE;
    const HWND dialog = WaitFor(WINDOW_WAIT_MS, FindOpenDialog);
    return dialog != nullptr && GoToFolderInOpenDialog(dialog, WideArg(a[0])) ? EXIT_OK : EXIT_NOT_FOUND;
}

// open-dialog-cancel
int OpenDialogCancel(const std::vector<std::string>&)
{
    const HWND dialog = WaitFor(WINDOW_WAIT_MS, FindOpenDialog);
    if (dialog == nullptr) return EXIT_NOT_FOUND;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return WaitFor(WINDOW_WAIT_MS, [&]() -> HWND { return IsWindow(dialog) ? nullptr : dialog; }) ? EXIT_OK
                                                                                                   : EXIT_NOT_FOUND;
}

// progress HWND ID: position and range of a progress bar.
int Progress(const std::vector<std::string>& a)
{
    if (a.size() < 2) return EXIT_USAGE;
    const HWND bar = Child(a[0], a[1]);
    if (bar == nullptr) return EXIT_NOT_FOUND;
    std::printf("{\"pos\":%lld,\"low\":%lld,\"high\":%lld}\n", static_cast<long long>(SendMessageA(bar, PBM_GETPOS, 0, 0)),
                static_cast<long long>(SendMessageA(bar, PBM_GETRANGE, TRUE, 0)),
                static_cast<long long>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0)));
    return EXIT_OK;
}

static RegisterCommand r1("list-items", "HWND ID", ListItems);
static RegisterCommand r2("list-select", "HWND ID IDX...", ListSelect);
static RegisterCommand r3("combo-select", "HWND ID IDX", ComboSelect);
static RegisterCommand r4("command", "HWND ID", Command);
static RegisterCommand r5("post", "HWND MSG WPARAM LPARAM", Post);
static RegisterCommand r6("send", "HWND MSG WPARAM LPARAM", Send);
static RegisterCommand r7("msgbox", "[TIMEOUT_MS]", MsgBox);
static RegisterCommand r8("msgbox-close", "HWND [ID]", MsgBoxClose);
static RegisterCommand r9("no-msgbox", "MS", NoMsgBox);
static RegisterCommand r10("wait-gone", "HWND [TIMEOUT_MS]", WaitGone);
static RegisterCommand r11("open-dialog", "FOLDER_HEX NAME_HEX...", OpenDialog);
static RegisterCommand r12("open-dialog-cancel", "", OpenDialogCancel);
static RegisterCommand r13("progress", "HWND ID", Progress);
static RegisterCommand r14("open-dialog-at", "FOLDER_HEX", OpenDialogAt);

}  // namespace
