#include "app/progress.h"

#include <chrono>
#include <string>

#include "app/ansi_text.h"
#include "app/progress_calc.h"
#include "app/shared_state.h"
#include <commctrl.h>
#include "app/texts.h"
#include "transfer/send_files.h"

int64_t SteadyClockNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

ProgressClock g_progressClock = SteadyClockNs;

namespace {

// The outgoing batch's own figures.
SpeedSample s_outgoingSpeed;
uint64_t s_outgoingTotal = 0;
uint64_t s_outgoingSent = 0;
OutgoingState s_outgoingState = OutgoingState::Connecting;

// The incoming batch's speed, while it still reports here.
SpeedSample s_incomingSpeed;

// Sets a label's text (one of the program's texts, or one made from them)
// unless it shows that text already: each new text costs a repaint (server
// round trips under Wine). The controls are Unicode.
void ShowText(HWND control, const std::string& cp936Text)
{
    const std::wstring text = WideFromCp936(cp936Text);
    wchar_t shown[128] = {};
    GetWindowTextW(control, shown, static_cast<int>(sizeof shown / sizeof shown[0]));
    if (text == shown) return;
    SetWindowTextW(control, text.c_str());
}

void SetBar(int position) { SendMessageA(g_hProgress, PBM_SETPOS, static_cast<WPARAM>(position), 0); }

const char* StateText(OutgoingState state)
{
    switch (state) {
    case OutgoingState::Connecting:
        return TXT_SEND_CONNECTING;
    case OutgoingState::WaitingForAnswer:
        return TXT_SEND_WAITING_ANSWER;
    case OutgoingState::WaitingForReply:
        return TXT_SEND_WAITING_REPLY;
    case OutgoingState::Sending:
    default:
        return nullptr;  // the speed shows
    }
}

}  // namespace

void ShowOutgoingStart(uint64_t total)
{
    s_outgoingTotal = total;
    s_outgoingSent = 0;
    SendMessageA(g_hProgress, PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_RANGE));
    SetBar(0);
    ShowText(g_hStaticBytes, FormatBytesOfTotal(0, total));
    ShowOutgoingState(OutgoingState::Connecting);
    ShowText(g_hBtnSend, TXT_BTN_CANCEL);
    EnableWindow(g_hBtnSend, TRUE);
}

void ShowOutgoingProgress(uint64_t sent)
{
    if (sent > s_outgoingTotal) sent = s_outgoingTotal;
    s_outgoingSent = sent;
    if (s_outgoingTotal != 0) SetBar(ProgressPosition(s_outgoingTotal, sent));
    ShowText(g_hStaticBytes, FormatBytesOfTotal(sent, s_outgoingTotal));
    double mbPerSecond = 0;
    if (TakeSpeedReading(s_outgoingSpeed, sent, g_progressClock(), mbPerSecond) &&
        s_outgoingState == OutgoingState::Sending)
        ShowText(g_hStaticSpeed, FormatSpeedLabel(mbPerSecond));
}

void ShowOutgoingState(OutgoingState state)
{
    s_outgoingState = state;
    const char* text = StateText(state);
    if (text != nullptr) {
        ShowText(g_hStaticSpeed, text);
    } else {
        // Data moves (again): the speed counts from here, not across the wait.
        RestartSpeedSample(s_outgoingSpeed, g_progressClock());
        s_outgoingSpeed.lastBytes = s_outgoingSent;
        ShowText(g_hStaticSpeed, TXT_SPEED_IDLE);
    }
}

void ShowOutgoingStopping() { EnableWindow(g_hBtnSend, FALSE); }

void ShowOutgoingEnd(const SendOutcome& outcome)
{
    SetBar(SendOutcomeComplete(outcome) ? PROGRESS_RANGE : outcome.barPosition);
    if (SendOutcomeComplete(outcome)) ShowText(g_hStaticBytes, FormatBytesOfTotal(s_outgoingTotal, s_outgoingTotal));
    ShowText(g_hStaticSpeed, TXT_SPEED_IDLE);
    ShowText(g_hBtnSend, TXT_BTN_SEND);
    EnableWindow(g_hBtnSend, TRUE);
}

void UpdateProgress(uint64_t total, uint64_t current)
{
    if (total == 0 || OutgoingBatchRunning()) return;
    SetBar(ProgressPosition(total, current < total ? current : total));
    double mbPerSecond = 0;
    if (TakeSpeedReading(s_incomingSpeed, current, g_progressClock(), mbPerSecond))
        ShowText(g_hStaticSpeed, FormatSpeedLabel(mbPerSecond));
}

void BeginTransferProgress(uint64_t total)
{
    g_totalBytes = total;
    g_sentBytes = 0;
    RestartSpeedSample(s_incomingSpeed, g_progressClock());
    if (OutgoingBatchRunning()) return;
    SendMessageA(g_hProgress, PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_RANGE));
    UpdateProgress(total, 0);
}

void OnTransferDone(WPARAM wParam, LPARAM lParam)
{
    const TransferResult result = UnpackTransferResult(wParam, static_cast<uint64_t>(lParam));
    const bool complete = result.end == TransferEnd::Complete;
    if (!OutgoingBatchRunning()) {
        ShowText(g_hStaticSpeed, TXT_SPEED_IDLE);
        SetBar(complete ? PROGRESS_RANGE : result.barPosition);
    }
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
