// The QR window. Everything in this file runs on the window thread.
#include "app/qr_window.h"

#include <cstdio>
#include <string>

#include "app/ansi_text.h"
#include "app/constants.h"
#include "app/own_address.h"
#include "app/qr_code.h"
#include "app/texts.h"

namespace {

const wchar_t QR_WINDOW_CLASS[] = L"FileTransferQrClass";

// The address as the page's link: what the code holds and the window shows.
constexpr char PAGE_ADDRESS_FORMAT[] = "http://%s:%u/";
constexpr size_t PAGE_ADDRESS_SIZE = 64;

// The code takes about this many pixels across, quiet zone included, with
// whole pixels for each module and never fewer than MIN_MODULE_PIXELS.
constexpr int CODE_PIXELS = 240;
constexpr int MIN_MODULE_PIXELS = 3;
constexpr int MARGIN = 12;
constexpr int ADDRESS_HEIGHT = 20;
constexpr int HINT_HEIGHT = 36;
constexpr int GAP = 4;
constexpr DWORD WINDOW_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU;

constexpr int ID_ADDRESS = 1;
constexpr int ID_HINT = 2;

HWND s_window = nullptr;
HWND s_addressLabel = nullptr;
QrCode s_code;

// The page's address now (reading the system's address tables takes some
// milliseconds, once for each click).
std::string PageAddress()
{
    char text[PAGE_ADDRESS_SIZE];
    std::snprintf(text, sizeof text, PAGE_ADDRESS_FORMAT, GetOwnAddress().c_str(), static_cast<unsigned>(HTTP_PORT));
    return text;
}

int ModulePixels()
{
    const int modules = s_code.size + 2 * QR_QUIET_ZONE;
    return modules > 0 && CODE_PIXELS / modules > MIN_MODULE_PIXELS ? CODE_PIXELS / modules : MIN_MODULE_PIXELS;
}

int CodePixels() { return (s_code.size + 2 * QR_QUIET_ZONE) * ModulePixels(); }

// The code on white, its quiet zone included, at the top of the client area.
void PaintCode(HDC dc)
{
    const int pixels = ModulePixels();
    const int left = MARGIN;
    const int top = MARGIN;
    const RECT whole = {left, top, left + CodePixels(), top + CodePixels()};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const HBRUSH dark = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (int y = 0; y < s_code.size; ++y) {
        for (int x = 0; x < s_code.size; ++x) {
            if (!s_code.IsDark(x, y)) continue;
            const int moduleLeft = left + (QR_QUIET_ZONE + x) * pixels;
            const int moduleTop = top + (QR_QUIET_ZONE + y) * pixels;
            const RECT module = {moduleLeft, moduleTop, moduleLeft + pixels, moduleTop + pixels};
            FillRect(dc, &module, dark);
        }
    }
}

LRESULT CALLBACK QrWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        PaintCode(dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        // The texts on the window's own white, not on grey boxes.
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_DESTROY:
        s_window = nullptr;
        s_addressLabel = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterQrWindowClass(HINSTANCE instance)
{
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = QrWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = QR_WINDOW_CLASS;
    registered = RegisterClassExW(&windowClass) != 0;
    return registered;
}

HWND AddLabel(HWND parent, HINSTANCE instance, const std::wstring& text, int top, int height, int id)
{
    RECT client;
    GetClientRect(parent, &client);
    const HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, MARGIN, top,
                                       client.right - 2 * MARGIN, height, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (label != nullptr) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    return label;
}

// The outer size of a window of this style whose client area is this large.
SIZE OuterSize(int clientWidth, int clientHeight)
{
    RECT rect = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rect, WINDOW_STYLE, FALSE, 0);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Over the middle of the owner, and within the screen.
POINT PlaceOver(HWND owner, SIZE outer)
{
    RECT rect;
    GetWindowRect(owner, &rect);
    const LONG x = rect.left + (rect.right - rect.left - outer.cx) / 2;
    const LONG y = rect.top + (rect.bottom - rect.top - outer.cy) / 2;
    return POINT{x > 0 ? x : 0, y > 0 ? y : 0};
}

void CreateQrWindow(HWND owner, const std::string& address)
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    if (!RegisterQrWindowClass(instance)) return;
    const int clientWidth = CodePixels() + 2 * MARGIN;
    const int clientHeight = MARGIN + CodePixels() + GAP + ADDRESS_HEIGHT + GAP + HINT_HEIGHT + MARGIN;
    const SIZE outer = OuterSize(clientWidth, clientHeight);
    const POINT at = PlaceOver(owner, outer);
    s_window = CreateWindowExW(0, QR_WINDOW_CLASS, WideFromCp936(TXT_QR_TITLE).c_str(), WINDOW_STYLE, at.x, at.y,
                               outer.cx, outer.cy, owner, nullptr, instance, nullptr);
    if (s_window == nullptr) return;
    // The program's icon, as the main window has it.
    for (const WPARAM kind : {ICON_SMALL, ICON_BIG}) {
        SendMessageW(s_window, WM_SETICON, kind, SendMessageW(owner, WM_GETICON, kind, 0));
    }
    int top = MARGIN + CodePixels() + GAP;
    s_addressLabel = AddLabel(s_window, instance, AnsiToWide(address), top, ADDRESS_HEIGHT, ID_ADDRESS);
    top += ADDRESS_HEIGHT + GAP;
    AddLabel(s_window, instance, WideFromCp936(TXT_QR_HINT), top, HINT_HEIGHT, ID_HINT);
    ShowWindow(s_window, SW_SHOW);
}

}  // namespace

void ShowPageAddressWindow(HWND owner)
{
    const std::string address = PageAddress();
    const QrCode code = EncodeQrCode(address, QrLevel::Medium);
    if (s_window != nullptr && code.size != s_code.size) DestroyWindow(s_window);  // laid out for another size
    s_code = code;
    if (s_window == nullptr) {
        CreateQrWindow(owner, address);
    } else {
        SetWindowTextW(s_addressLabel, AnsiToWide(address).c_str());
        InvalidateRect(s_window, nullptr, TRUE);
    }
    if (s_window != nullptr) {
        SetForegroundWindow(s_window);
        SetFocus(s_window);
    }
}
