// Process entry: brings the platform services up in a fixed order, runs the
// window thread's message loop and takes the network side down again.

#include "app/main_window.h"
#include "app/shared_state.h"
#include <commctrl.h>
#include "app/texts.h"
#include "discovery/discovery.h"
#include "discovery/target.h"
#include "http/http_server.h"
#include "transfer/receive_server.h"

namespace {

// The process exit code whenever startup stops early.
constexpr int STARTUP_FAILED = 1;

int FailStartup(const char* text)
{
    // No owner window, since none exists yet at any of the startup failures.
    MessageBoxA(nullptr, text, TXT_ERROR_TITLE, MB_ICONERROR);
    return STARTUP_FAILED;
}

bool RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    // Redraws the whole client area whenever the window's width or height changes.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WndProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A system colour index plus one stands for that colour's brush in a window class.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = MAIN_WINDOW_CLASS;
    return RegisterClassExA(&windowClass) != 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    INITCOMMONCONTROLSEX commonControls = {};
    commonControls.dwSize = sizeof commonControls;
    // Registers the standard control classes and the progress bar class before the main window
    // creates its controls.
    commonControls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&commonControls);

    WSADATA wsaData;
    // Asks for Winsock 2.2, which has to be running before any of the services below open sockets.
    if (WSAStartup(MAKEWORD(2, 2), &wsaData) != 0) return FailStartup(TXT_WSASTARTUP_FAILED);

    if (!RegisterMainWindowClass(instance)) return FailStartup(TXT_REGISTERCLASS_FAILED);

    const HWND window = CreateWindowExA(0, MAIN_WINDOW_CLASS, TXT_MAIN_TITLE, MAIN_WINDOW_STYLE, CW_USEDEFAULT,
                                        CW_USEDEFAULT, MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT, nullptr, nullptr,
                                        instance, nullptr);
    if (window == nullptr) return FailStartup(TXT_CREATEWINDOW_FAILED);
    g_hMainWnd = window;

    // The services start only after Winsock is up and the main window exists.
    StartUDPDiscovery();
    StartTCPServer();
    StartHttpServer();

    ShowWindow(g_hMainWnd, showCommand);
    UpdateWindow(g_hMainWnd);

    MSG msg = {};
    // The loop ends at WM_QUIT, which the main window posts while it is destroyed.
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    // Shutdown runs after the loop. WSACleanup comes last, once every service that used sockets
    // has been stopped.
    StopHttpServer();
    StopUDPDiscovery();
    StopTargetLookups();
    StopReceiving();
    WSACleanup();
    // WM_QUIT's wParam carries the code given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}
