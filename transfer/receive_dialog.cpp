// Built in code on the system class "STATIC" (as a Unicode window), and run
// by a loop of its own, so the rest of the program keeps working while it is
// open. The list is drawn by the window: a name a user cannot read in full
// is shortened in the middle, so its extension always shows.
#include "transfer/receive_dialog.h"

#include <cstdio>
#include <string>

#include "app/ansi_text.h"
#include "app/child_control.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "transfer/short_name.h"
#include "transfer/size_text.h"

namespace {

const wchar_t REQUEST_WINDOW_CLASS[] = L"STATIC";
// Made without WS_VISIBLE, which ShowWindow adds once the window procedure is
// ours: shown at creation, the class "STATIC" would take the first erase of
// the background, which it leaves unpainted (black under Wine).
constexpr DWORD REQUEST_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU;
constexpr int REQUEST_WINDOW_WIDTH = 460;
constexpr int REQUEST_WINDOW_HEIGHT = 370;
// Rows of one line, or two where the name as sent differs from the name it
// is stored as; the list shows whatever height its rows take.
constexpr DWORD OFFER_LIST_STYLE =
    WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
constexpr int COLUMN_GAP = 10;  // pixels between a name, its mark and its size
constexpr int ITEM_TEXT_INSET = 2;
const COLORREF REPLACES_COLOUR = RGB(0xB0, 0x60, 0x00);
const COLORREF UNSTORABLE_COLOUR = RGB(0xC0, 0x00, 0x00);
const COLORREF SENT_AS_COLOUR = RGB(0x70, 0x70, 0x70);

// The request on show (one at a time) and how it was answered.
struct Request {
    HWND window = nullptr;
    std::shared_ptr<const Offer> offer;
    int lineHeight = 0;
    bool answered = false;
    RequestAnswer answer = RequestAnswer::Refused;
};
Request s_request;

void Answer(RequestAnswer answer)
{
    if (s_request.answered) return;
    s_request.answered = true;
    s_request.answer = answer;
    DestroyWindow(s_request.window);
}

bool ShowsSentName(const OfferedFile& file) { return file.storedFrom != 0; }

int LineHeight(HDC dc)
{
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    return metrics.tmHeight;
}

int TextWidthIn(HDC dc, const std::wstring& text)
{
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}

// The height of a line of the list box's font (it has none set, so the
// system font), taken once per window: the list asks for every row's height.
int ListLineHeight(HWND window)
{
    const HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const int line = LineHeight(dc);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return line;
}

// Rows of one line, or two where the name as sent shows too.
void MeasureOfferRow(MEASUREITEMSTRUCT& item)
{
    const bool twoLines = s_request.offer && item.itemID < s_request.offer->files.size() &&
                          ShowsSentName(s_request.offer->files[item.itemID]);
    item.itemHeight = static_cast<UINT>(twoLines ? 2 * s_request.lineHeight : s_request.lineHeight);
}

// Draws `text` from `left` on the row's line at `top`, right-aligned at `right` when `alignRight`.
void DrawLine(HDC dc, const std::wstring& text, RECT area, COLORREF colour, bool alignRight)
{
    SetTextColor(dc, colour);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
              (alignRight ? DT_RIGHT : DT_LEFT) | DT_SINGLELINE | DT_TOP | DT_NOPREFIX);
}

// One offered file: the name it is stored as at the left, shortened in the
// middle when too long; at the right its mark (replaces, cannot be stored)
// and its size; under it, where they differ, the name as sent.
void DrawOfferRow(const DRAWITEMSTRUCT& item)
{
    const HDC dc = item.hDC;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID != static_cast<UINT>(-1) && s_request.offer && item.itemID < s_request.offer->files.size()) {
        const OfferedFile& file = s_request.offer->files[item.itemID];
        const COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        SetBkMode(dc, TRANSPARENT);
        const int line = s_request.lineHeight;
        RECT area = item.rcItem;
        area.left += ITEM_TEXT_INSET;
        area.right -= ITEM_TEXT_INSET;
        area.bottom = area.top + line;

        const std::wstring size = WideFromCp936(FormatByteSize(file.size));
        DrawLine(dc, size, area, text, true);
        RECT nameArea = area;
        nameArea.right -= TextWidthIn(dc, size) + COLUMN_GAP;
        const char* mark = file.problem != NameProblem::None ? TXT_OFFER_MARK_UNSTORABLE
                           : file.replaces                   ? TXT_OFFER_MARK_REPLACES
                                                             : nullptr;
        if (mark != nullptr) {
            const std::wstring markText = WideFromCp936(mark);
            DrawLine(dc, markText, nameArea, selected ? text : file.replaces ? REPLACES_COLOUR : UNSTORABLE_COLOUR, true);
            nameArea.right -= TextWidthIn(dc, markText) + COLUMN_GAP;
        }
        const TextWidth measure = [dc](const std::wstring& t) { return TextWidthIn(dc, t); };
        DrawLine(dc, ShortenInMiddle(DisplayedName(file), nameArea.right - nameArea.left, measure), nameArea, text, false);

        if (ShowsSentName(file)) {
            RECT sentArea = area;
            OffsetRect(&sentArea, 0, line);
            const std::wstring label = WideFromCp936(TXT_OFFER_SENT_AS);
            DrawLine(dc, label, sentArea, selected ? text : SENT_AS_COLOUR, false);
            sentArea.left += TextWidthIn(dc, label);
            DrawLine(dc, ShortenInMiddle(file.offered, sentArea.right - sentArea.left, measure), sentArea,
                     selected ? text : SENT_AS_COLOUR, false);
        }
    }
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
}

// The line under the list: how many files replace one in Received, how many
// names cannot be stored.
std::string MarksSummary(const Offer& offer)
{
    std::string summary;
    char line[256];
    if (offer.replacing != 0) {
        std::snprintf(line, sizeof line, TXT_OFFER_REPLACES_FORMAT, offer.replacing);
        summary += line;
    }
    if (offer.unstorable != 0) {
        std::snprintf(line, sizeof line, TXT_OFFER_UNSTORABLE_FORMAT, offer.unstorable);
        summary += (summary.empty() ? "" : "\r\n") + std::string(line);
    }
    return summary;
}

LRESULT CALLBACK RequestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            Answer(RequestAnswer::Accepted);
            return 1;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            Answer(RequestAnswer::Refused);
            return 1;
        }
        break;
    case WM_CLOSE:
        Answer(RequestAnswer::Refused);
        return 1;
    case WM_DESTROY:
        // Gone with the main window: no one answered, which refuses.
        s_request.answered = true;
        break;
    case WM_ERASEBKGND: {
        // The class "STATIC" brings no background brush: paint the face
        // colour that the labels draw on, as a dialog shows it.
        RECT client;
        GetClientRect(window, &client);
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
    return DefWindowProcW(window, message, wParam, lParam);
}

// Fills the list with the names the files are stored as, exactly; each row
// is drawn from the offer. A batch can offer thousands of names: the list is
// drawn once, after the last.
void FillOfferList(HWND list, const Offer& offer)
{
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (const OfferedFile& file : offer.files)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(StoredNameOf(file).c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// The window's own loop. It serves every window of the thread; keys for the
// request window go through the dialog keyboard handling (Enter = Yes,
// Escape = No). A quit message taken here is posted again for the main loop.
void RunRequestLoop(HWND window)
{
    MSG msg = {};
    while (IsWindow(window)) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (got == -1) return;
        if (IsDialogMessageW(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

RequestAnswer ShowRequestWindow(const std::shared_ptr<const Offer>& offer)
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(g_hMainWnd, GWLP_HINSTANCE));
    const std::wstring caption = WideFromCp936(TXT_RECEIVE_CAPTION);
    const HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, REQUEST_WINDOW_CLASS, caption.c_str(), REQUEST_WINDOW_STYLE,
                                        CW_USEDEFAULT, CW_USEDEFAULT, REQUEST_WINDOW_WIDTH, REQUEST_WINDOW_HEIGHT,
                                        g_hMainWnd, nullptr, instance, nullptr);
    // Without a window no answer can come: the batch counts as refused.
    if (window == nullptr) return RequestAnswer::Refused;
    s_request = Request();
    s_request.window = window;
    s_request.offer = offer;
    s_request.lineHeight = ListLineHeight(window);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RequestWindowProc));
    const std::string title = TXT_RECEIVE_TITLE_BEFORE + offer->senderAddress + TXT_RECEIVE_TITLE_AFTER;
    SetWindowTextW(window, WideFromCp936(title).c_str());

    const std::string offerTotal = FormatOfferTotal(offer->files.size(), offer->total);
    const std::string marks = MarksSummary(*offer);
    const ControlSpec labels[] = {
        {"STATIC", TXT_LABEL_SENDER, 10, 10, 100, 20, 0, 0},
        {"STATIC", offer->senderAddress.c_str(), 110, 10, 330, 20, 0, 0},
        {"STATIC", TXT_LABEL_FILE_LIST, 10, 40, 100, 20, 0, 0},
        {"STATIC", offerTotal.c_str(), 110, 40, 330, 20, 0, 0},
        {"LISTBOX", nullptr, 10, 62, 430, 190, OFFER_LIST_STYLE, ID_OFFER_LIST},
        {"STATIC", marks.c_str(), 10, 258, 430, 36, 0, ID_OFFER_MARKS},
    };
    const ControlSpec buttons[] = {
        {"BUTTON", TXT_BTN_YES, 130, 300, 80, 30, 0, IDOK},
        {"BUTTON", TXT_BTN_NO, 250, 300, 80, 30, 0, IDCANCEL},
    };
    for (const ControlSpec& child : labels) CreateChildControl(window, instance, child);
    FillOfferList(GetDlgItem(window, ID_OFFER_LIST), *offer);
    for (const ControlSpec& child : buttons) CreateChildControl(window, instance, child);

    EnableWindow(g_hMainWnd, FALSE);
    ShowWindow(window, SW_SHOW);
    RunRequestLoop(window);
    // Left by a quit message: the program ends, which refuses.
    if (IsWindow(window)) DestroyWindow(window);
    const RequestAnswer answer = s_request.answer;
    s_request = Request();
    EnableWindow(g_hMainWnd, TRUE);
    SetForegroundWindow(g_hMainWnd);
    return answer;
}

bool CloseRequestWindow(uint32_t offerId)
{
    if (s_request.window == nullptr || !s_request.offer || s_request.offer->id != offerId) return false;
    Answer(RequestAnswer::Withdrawn);
    return true;
}

void RefuseRequestWindow()
{
    if (s_request.window != nullptr) Answer(RequestAnswer::Refused);
}
