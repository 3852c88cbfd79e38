/*
 * Builds the program's real main window in the test process with the program's own window
 * procedure, and answers message boxes it shows. Each creation stores the handle in g_hMainWnd,
 * which tests and the program's code read; destruction clears it and drains this thread's queue.
 * MessageBoxWatcher polls from a thread of its own while the window thread sits in a modal box,
 * and its destructor joins that thread, so a watcher must be destroyed before the test ends.
 */
#include "tests/app/window_test_support.h"

#include <commctrl.h>

namespace {
constexpr char TEST_CLASS[] = "FileTransferTestClass";

std::string TextOf(HWND window)
{
    char text[512] = {};
    // Titles and texts longer than 511 characters come back cut short.
    GetWindowTextA(window, text, sizeof text);
    return text;
}
}  // namespace

HWND CreateTestMainWindow()
{
    // A class name registers once per process, so later windows reuse the first registration.
    static bool registered = false;
    if (!registered) {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = WndProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = TEST_CLASS;
        RegisterClassExA(&windowClass);
        registered = true;
    }
    g_hMainWnd = CreateWindowExA(0, TEST_CLASS, "test", MAIN_WINDOW_STYLE, 0, 0, MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    return g_hMainWnd;
}

void DestroyTestMainWindow()
{
    DestroyWindow(g_hMainWnd);
    g_hMainWnd = nullptr;
    // WM_DESTROY posted a quit message; take it so later loops do not see it.
    MSG msg;
    // Every queued message is dropped undispatched, not only the quit message.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

MessageBoxWatcher::MessageBoxWatcher(HWND owner)
{
    thread_ = std::thread([this, owner] {
        // At 10 ms a poll, the watcher gives up after about 10 seconds with seen_ left false.
        for (int waited = 0; waited < 10000; waited += 10) {
            HWND box = FindWindowExA(nullptr, nullptr, "#32770", nullptr);
            if (box != nullptr && GetWindow(box, GW_OWNER) == owner && IsWindowVisible(box)) {
                title_ = TextOf(box);
                HWND text = GetDlgItem(box, 0xFFFF);
                // Tries one control id for the text and falls back to the other when the box has
                // no child with the first.
                if (text == nullptr) text = GetDlgItem(box, 100);
                text_ = TextOf(text);
                seen_ = true;
                // Posting OK ends the modal loop, so the blocked call on the window thread can
                // return.
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(10);
        }
    });
}

MessageBoxWatcher::~MessageBoxWatcher() { thread_.join(); }
