// The request window of an incoming batch: the sender's address, the offered
// names, Yes and No. Built in code on the system class "STATIC" and run by a
// loop of its own, so the rest of the program keeps working while it is open.
#include "transfer/receive_dialog.h"

#include "app/child_control.h"
#include "app/progress.h"
#include "app/shared_state.h"
#include "app/texts.h"

namespace {

constexpr char REQUEST_WINDOW_CLASS[] = "STATIC";
constexpr DWORD REQUEST_WINDOW_STYLE = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
constexpr int REQUEST_WINDOW_WIDTH = 400;
constexpr int REQUEST_WINDOW_HEIGHT = 300;
constexpr int ID_OFFER_LIST = 1001;

constexpr int ANSWER_REFUSED = 0;
constexpr int ANSWER_ACCEPTED = 1;

uint64_t SumOfOfferedSizes()
{
    uint64_t total = 0;
    for (uint64_t size : g_acceptFileSizes) total += size;
    return total;
}

// Records the answer and releases the receiving worker. On acceptance the
// progress display is reset first, so the worker's first progress message
// already counts against the new total.
void Answer(HWND hDlg, int answer)
{
    g_acceptResult = answer;
    if (answer == ANSWER_ACCEPTED) BeginTransferProgress(SumOfOfferedSizes());
    SetEvent(g_hAcceptEvent);
    DestroyWindow(hDlg);
}

// The window's own loop. It serves every window of the thread; keys for the
// request window go through the dialog keyboard handling (Enter = Yes,
// Escape = No). A quit message taken here is posted again for the main loop.
void RunRequestLoop(HWND hDlg)
{
    MSG msg = {};
    while (IsWindow(hDlg)) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (got == -1) return;
        if (IsDialogMessageA(hDlg, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

void ShowReceiveDialog(const char* senderIP, const std::vector<std::string>& files)
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(g_hMainWnd, GWLP_HINSTANCE));
    const HWND hDlg = CreateWindowExA(WS_EX_DLGMODALFRAME, REQUEST_WINDOW_CLASS, TXT_RECEIVE_CAPTION,
                                      REQUEST_WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT, REQUEST_WINDOW_WIDTH,
                                      REQUEST_WINDOW_HEIGHT, g_hMainWnd, nullptr, instance, nullptr);
    if (hDlg == nullptr) {
        // Without a window no answer could ever come and the receiving worker
        // would wait for good: the batch counts as refused.
        g_acceptResult = ANSWER_REFUSED;
        SetEvent(g_hAcceptEvent);
        return;
    }
    SetWindowLongPtrA(hDlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReceiveDlgProc));

    std::string ip = senderIP;
    SendMessageA(hDlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ip));

    const ControlSpec labels[] = {
        {"STATIC", TXT_LABEL_SENDER, 10, 10, 100, 20, 0, 0},
        {"STATIC", ip.c_str(), 110, 10, 200, 20, 0, 0},
        {"STATIC", TXT_LABEL_FILE_LIST, 10, 40, 100, 20, 0, 0},
        {"LISTBOX", nullptr, 10, 60, 360, 150, WS_BORDER | WS_VSCROLL, ID_OFFER_LIST},
    };
    const ControlSpec buttons[] = {
        {"BUTTON", TXT_BTN_YES, 80, 230, 80, 30, 0, IDOK},
        {"BUTTON", TXT_BTN_NO, 220, 230, 80, 30, 0, IDCANCEL},
    };
    HWND hList = nullptr;
    for (const ControlSpec& child : labels) hList = CreateChildControl(hDlg, instance, child);  // the list box comes last
    // A batch can offer thousands of names: fill the list without a redraw
    // after each one (which takes seconds for 10,000 names), then draw once.
    SendMessageA(hList, WM_SETREDRAW, FALSE, 0);
    for (const std::string& name : files) SendMessageA(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageA(hList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hList, nullptr, TRUE);
    for (const ControlSpec& child : buttons) CreateChildControl(hDlg, instance, child);

    EnableWindow(g_hMainWnd, FALSE);
    RunRequestLoop(hDlg);
    EnableWindow(g_hMainWnd, TRUE);
    SetForegroundWindow(g_hMainWnd);
}

LRESULT CALLBACK ReceiveDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        const std::string& ip = *reinterpret_cast<const std::string*>(lParam);
        const std::string title = TXT_RECEIVE_TITLE_BEFORE + ip + TXT_RECEIVE_TITLE_AFTER;
        SetWindowTextA(hDlg, title.c_str());
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            Answer(hDlg, ANSWER_ACCEPTED);
            return 1;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            Answer(hDlg, ANSWER_REFUSED);
            return 1;
        }
        break;
    case WM_CLOSE:
        Answer(hDlg, ANSWER_REFUSED);
        return 1;
    case WM_ERASEBKGND: {
        // The class "STATIC" brings no background brush: paint the face
        // colour that the labels draw on, as a dialog shows it.
        RECT client;
        GetClientRect(hDlg, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    default:
        break;
    }
    return DefWindowProcA(hDlg, msg, wParam, lParam);
}
