#include "app/progress.h"

#include <chrono>

#include "app/progress_calc.h"
#include "app/shared_state.h"
#include <commctrl.h>
#include "app/texts.h"

int64_t SteadyClockNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

ProgressClock g_progressClock = SteadyClockNs;

namespace {

SpeedSample s_speedSample;

// Sets the speed label's text unless it shows that text already: each new
// text costs a repaint (wineserver and X server round trips under Wine).
void ShowSpeedText(const std::string& text)
{
    char shown[64] = {};
    GetWindowTextA(g_hStaticSpeed, shown, sizeof shown);
    if (text == shown) return;
    SetWindowTextA(g_hStaticSpeed, text.c_str());
}

}  // namespace

void UpdateProgress(uint64_t total, uint64_t current)
{
    if (total == 0) return;
    // The bar repaints only when its position changes.
    SendMessageA(g_hProgress, PBM_SETPOS, ProgressPosition(total, current), 0);
    double mbPerSecond = 0;
    if (TakeSpeedReading(s_speedSample, current, g_progressClock(), mbPerSecond))
        ShowSpeedText(FormatSpeedLabel(mbPerSecond));
}

void BeginTransferProgress(uint64_t total)
{
    g_totalBytes = total;
    g_sentBytes = 0;
    SendMessageA(g_hProgress, PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_RANGE));
    RestartSpeedSample(s_speedSample, g_progressClock());
    UpdateProgress(total, 0);
}

void OnTransferDone(WPARAM wParam, LPARAM lParam)
{
    const TransferResult result = UnpackTransferResult(wParam, static_cast<uint64_t>(lParam));
    const bool complete = result.end == TransferEnd::Complete;
    g_bTransferring = false;
    ShowSpeedText(TXT_SPEED_IDLE);
    SendMessageA(g_hProgress, PBM_SETPOS, complete ? PROGRESS_RANGE : result.barPosition, 0);
    EnableWindow(g_hBtnSend, TRUE);
    const CompletionBox box = CompletionBoxFor(result);
    MessageBoxA(g_hMainWnd, box.text.c_str(), box.title, MB_OK | (complete ? 0 : MB_ICONERROR));
}

void PostTransferDone(const TransferResult& result)
{
    uint64_t wParam = 0;
    uint64_t lParam = 0;
    PackTransferResult(result, wParam, lParam);
    PostToMainWindowUntilTaken(WM_TRANSFER_DONE, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}
