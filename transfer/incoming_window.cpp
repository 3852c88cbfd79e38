#include "transfer/incoming_window.h"

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "app/ansi_text.h"
#include "app/child_control.h"
#include "app/progress.h"
#include "app/progress_calc.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "transfer/short_name.h"
#include "transfer/size_text.h"

namespace {

const wchar_t INCOMING_WINDOW_CLASS[] = L"FileTransferIncomingBatch";
// A caption without a close box: the batch ends by itself or with 取消.
constexpr DWORD INCOMING_WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION;
constexpr int INCOMING_WINDOW_WIDTH = 440;
constexpr int INCOMING_WINDOW_HEIGHT = 190;
constexpr int FILE_LABEL_WIDTH = 410;

// The file's name changes this often at most: a batch of small files goes
// through hundreds a second, which nobody reads, and every new text costs the
// wineserver (under Wine) round trips that the batch's own file calls wait for.
constexpr int64_t FILE_LABEL_INTERVAL_NS = 250'000'000;

struct Display {
    HWND window = nullptr;
    std::shared_ptr<IncomingBatch> batch;
    uint32_t shownFile = UINT32_MAX;
    int64_t fileShownAtNs = 0;
    SpeedSample speed;
};
Display s_display;
bool s_classRegistered = false;

uint32_t BatchId(const Display& display) { return display.batch ? display.batch->offer->id : 0; }

// 取消: asks the worker to stop (it does within a second) and shows that
// the press was taken; the window goes when the batch has ended.
void Cancel()
{
    if (!s_display.batch) return;
    StopRequest none = StopRequest::None;
    s_display.batch->stop.compare_exchange_strong(none, StopRequest::User);
    EnableWindow(GetDlgItem(s_display.window, IDCANCEL), FALSE);
}

LRESULT CALLBACK IncomingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            Cancel();
            return 0;
        }
        break;
    case WM_CLOSE:
        return 0;  // only the batch's end closes it
    case WM_DESTROY:
        if (s_display.window == window) s_display = Display();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterIncomingClass(HINSTANCE instance)
{
    if (s_classRegistered) return true;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = IncomingWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = INCOMING_WINDOW_CLASS;
    s_classRegistered = RegisterClassExW(&windowClass) != 0;
    return s_classRegistered;
}

// The line naming the file being received: "第 2 / 5 个文件：name", the
// name shortened in the middle to fit the label.
std::wstring FileLine(HWND label, const Offer& offer, uint32_t index)
{
    char prefix[128];
    std::snprintf(prefix, sizeof prefix, TXT_INCOMING_FILE_FORMAT, index + 1, static_cast<unsigned>(offer.files.size()), "");
    const std::wstring lead = WideFromCp936(prefix);
    const HDC dc = GetDC(label);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    const TextWidth measure = [dc](const std::wstring& text) {
        SIZE extent = {};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        return static_cast<int>(extent.cx);
    };
    const std::wstring name =
        ShortenInMiddle(StoredNameOf(offer.files[index]), FILE_LABEL_WIDTH - measure(lead), measure);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return lead + name;
}

int BarPosition(uint64_t bytes, const ByteTotal& total)
{
    // A total past 64 bits is never reached: the bar then barely moves.
    return ProgressPosition(SaturatedBytes(total), bytes);
}

// Beside the main window (right of it, else below it) where the screen has
// room, so that both displays can be read at once; else where the system puts it.
void PlaceBesideMainWindow(HWND window)
{
    RECT main = {};
    RECT own = {};
    RECT work = {};
    if (!GetWindowRect(g_hMainWnd, &main) || !GetWindowRect(window, &own) ||
        !SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        return;
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    if (main.right + width <= work.right)
        SetWindowPos(window, nullptr, main.right, main.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else if (main.bottom + height <= work.bottom)
        SetWindowPos(window, nullptr, main.left, main.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void OpenIncomingWindow(const std::shared_ptr<IncomingBatch>& batch)
{
    if (s_display.window != nullptr) DestroyWindow(s_display.window);
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(g_hMainWnd, GWLP_HINSTANCE));
    if (!RegisterIncomingClass(instance)) return;
    char title[128];
    std::snprintf(title, sizeof title, TXT_INCOMING_TITLE_FORMAT, batch->offer->senderAddress.c_str());
    const HWND window = CreateWindowExW(0, INCOMING_WINDOW_CLASS, WideFromCp936(title).c_str(), INCOMING_WINDOW_STYLE,
                                        CW_USEDEFAULT, CW_USEDEFAULT, INCOMING_WINDOW_WIDTH, INCOMING_WINDOW_HEIGHT,
                                        g_hMainWnd, nullptr, instance, nullptr);
    // Without its window the batch still runs; its end shows the box as ever.
    if (window == nullptr) return;
    const std::string bytes = FormatBytesOfTotal(0, batch->offer->total);
    const ControlSpec controls[] = {
        {"STATIC", TXT_INCOMING_WAITING, 10, 10, FILE_LABEL_WIDTH, 20, SS_NOPREFIX, ID_INCOMING_FILE},
        {PROGRESS_CLASSA, nullptr, 10, 38, FILE_LABEL_WIDTH, 20, 0, ID_INCOMING_PROGRESS},
        {"STATIC", bytes.c_str(), 10, 66, 250, 20, 0, ID_INCOMING_BYTES},
        {"STATIC", TXT_SPEED_IDLE, 10, 92, 250, 20, 0, ID_INCOMING_SPEED},
        {"BUTTON", TXT_BTN_CANCEL, 330, 112, 90, 30, 0, IDCANCEL},
    };
    for (const ControlSpec& control : controls) CreateChildControl(window, instance, control);
    SendDlgItemMessageW(window, ID_INCOMING_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_RANGE));
    s_display = Display();
    s_display.window = window;
    s_display.batch = batch;
    RestartSpeedSample(s_display.speed, g_progressClock());
    PlaceBesideMainWindow(window);
    ShowWindow(window, SW_SHOWNOACTIVATE);
}

void ShowIncomingProgress(uint32_t batchId, uint64_t bytes)
{
    if (s_display.window == nullptr || BatchId(s_display) != batchId) return;
    const Offer& offer = *s_display.batch->offer;
    const uint32_t file = s_display.batch->currentFile;
    const int64_t now = g_progressClock();
    const bool labelDue = s_display.shownFile == UINT32_MAX || now - s_display.fileShownAtNs >= FILE_LABEL_INTERVAL_NS;
    if (file != s_display.shownFile && file < offer.files.size() && labelDue) {
        const HWND label = GetDlgItem(s_display.window, ID_INCOMING_FILE);
        SetWindowTextW(label, FileLine(label, offer, file).c_str());
        s_display.shownFile = file;
        s_display.fileShownAtNs = now;
    }
    // The bar repaints only when its position changes.
    SendDlgItemMessageW(s_display.window, ID_INCOMING_PROGRESS, PBM_SETPOS, BarPosition(bytes, offer.total), 0);
    SetTextIfChanged(GetDlgItem(s_display.window, ID_INCOMING_BYTES), FormatBytesOfTotal(bytes, offer.total));
    double mbPerSecond = 0;
    if (TakeSpeedReading(s_display.speed, bytes, g_progressClock(), mbPerSecond))
        SetTextIfChanged(GetDlgItem(s_display.window, ID_INCOMING_SPEED), FormatSpeedLabel(mbPerSecond));
}

void CloseIncomingWindow(uint32_t batchId)
{
    if (s_display.window == nullptr || BatchId(s_display) != batchId) return;
    DestroyWindow(s_display.window);
    s_display = Display();
}
