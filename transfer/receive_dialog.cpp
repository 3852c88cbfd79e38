// The request window of an incoming batch: the sender's address, the offered
// names with their sizes and the batch's total, Yes and No. Built in code on
// the system class "STATIC" and run by a loop of its own, so the rest of the
// program keeps working while it is open.
#include "transfer/receive_dialog.h"

#include "app/child_control.h"
#include "app/progress.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "transfer/size_text.h"

namespace {

constexpr char REQUEST_WINDOW_CLASS[] = "STATIC";
// Made without WS_VISIBLE, which ShowWindow adds once the window procedure is
// ours: shown at creation, the class "STATIC" would take the first erase of
// the background, which it leaves unpainted (black under Wine).
constexpr DWORD REQUEST_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU;
constexpr int REQUEST_WINDOW_WIDTH = 400;
constexpr int REQUEST_WINDOW_HEIGHT = 300;
constexpr int ID_OFFER_LIST = 1001;
// The offered names are drawn by the window itself, each with its size at
// the right; the list still holds the names alone, exactly as received.
constexpr DWORD OFFER_LIST_STYLE = WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
constexpr int SIZE_COLUMN_GAP = 12;  // pixels between a name and its size
constexpr int ITEM_TEXT_INSET = 2;

constexpr int ANSWER_REFUSED = 0;
constexpr int ANSWER_ACCEPTED = 1;

// The sizes of the offer on show (one request window at a time).
const std::vector<uint64_t>* s_offeredSizes = nullptr;

uint64_t SumOfOfferedSizes()
{
    uint64_t total = 0;
    if (s_offeredSizes != nullptr)
        for (uint64_t size : *s_offeredSizes) total += size;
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

// Rows as tall as the text of the list box's font (it has none set, so the
// system font), as an ordinary list box makes them.
void MeasureOfferRow(MEASUREITEMSTRUCT& item)
{
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, GetStockObject(SYSTEM_FONT));
    TEXTMETRICA metrics = {};
    GetTextMetricsA(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    item.itemHeight = static_cast<UINT>(metrics.tmHeight);
}

std::string ListEntryText(HWND list, UINT index)
{
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

// One offered file: its name as received at the left, cut at the size
// column when too long, and its size at the right.
void DrawOfferRow(const DRAWITEMSTRUCT& item)
{
    const HDC dc = item.hDC;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID != static_cast<UINT>(-1)) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text = item.rcItem;
        text.left += ITEM_TEXT_INSET;
        text.right -= ITEM_TEXT_INSET;
        if (s_offeredSizes != nullptr && item.itemID < s_offeredSizes->size()) {
            const std::string size = FormatByteSize((*s_offeredSizes)[item.itemID]);
            SIZE extent = {};
            GetTextExtentPoint32A(dc, size.c_str(), static_cast<int>(size.size()), &extent);
            DrawTextA(dc, size.c_str(), static_cast<int>(size.size()), &text,
                      DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            text.right -= extent.cx + SIZE_COLUMN_GAP;
        }
        const std::string name = ListEntryText(item.hwndItem, item.itemID);
        ExtTextOutA(dc, text.left, text.top, ETO_CLIPPED, &text, name.data(), static_cast<UINT>(name.size()), nullptr);
    }
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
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

void ShowReceiveDialog(const char* senderIP, const std::vector<std::string>& files,
                       const std::vector<uint64_t>& sizes)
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
    s_offeredSizes = &sizes;

    std::string ip = senderIP;
    SendMessageA(hDlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ip));

    uint64_t total = 0;
    for (uint64_t size : sizes) total += size;
    const std::string offerTotal = FormatOfferTotal(files.size(), total);
    const ControlSpec labels[] = {
        {"STATIC", TXT_LABEL_SENDER, 10, 10, 100, 20, 0, 0},
        {"STATIC", ip.c_str(), 110, 10, 200, 20, 0, 0},
        {"STATIC", TXT_LABEL_FILE_LIST, 10, 40, 100, 20, 0, 0},
        {"STATIC", offerTotal.c_str(), 110, 40, 260, 20, 0, 0},
        {"LISTBOX", nullptr, 10, 60, 360, 150, OFFER_LIST_STYLE, ID_OFFER_LIST},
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
    ShowWindow(hDlg, SW_SHOW);
    RunRequestLoop(hDlg);
    s_offeredSizes = nullptr;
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
    case WM_MEASUREITEM:
        if (wParam == ID_OFFER_LIST) {
            MeasureOfferRow(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_DRAWITEM:
        if (wParam == ID_OFFER_LIST) {
            DrawOfferRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hDlg, msg, wParam, lParam);
}
