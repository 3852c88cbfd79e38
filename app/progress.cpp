/*
 * Keeps the outgoing batch's figures in file-level state on the window thread and draws them on
 * the main window's bar, labels and Send button. ShowOutgoingStart comes first and sets the total
 * that later calls clamp and format against. Any mix of ShowOutgoingProgress and ShowOutgoingState
 * follows, and ShowOutgoingEnd closes the batch. Speed readings take their time from
 * g_progressClock.
 */
#include "app/progress.h"

#include <chrono>
#include <string>

#include "app/child_control.h"
#include "app/progress_calc.h"
#include "app/shared_state.h"
#include <commctrl.h>
#include "app/texts.h"
#include "transfer/size_text.h"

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
    SetTextIfChanged(g_hStaticBytes, FormatBytesOfTotal(0, total));
    ShowOutgoingState(OutgoingState::Connecting);
    SetTextIfChanged(g_hBtnSend, TXT_BTN_CANCEL);
    EnableWindow(g_hBtnSend, TRUE);
}

void ShowOutgoingProgress(uint64_t sent)
{
    // Counts beyond the total are clamped, so neither the bar nor the "sent of total" text passes
    // it.
    if (sent > s_outgoingTotal) sent = s_outgoingTotal;
    s_outgoingSent = sent;
    SetBar(ProgressPosition(s_outgoingTotal, sent));
    SetTextIfChanged(g_hStaticBytes, FormatBytesOfTotal(sent, s_outgoingTotal));
    double mbPerSecond = 0;
    // The reading runs in every state so the sample keeps moving, but the label shows a speed only
    // while Sending; otherwise it keeps the state text.
    if (TakeSpeedReading(s_outgoingSpeed, sent, g_progressClock(), mbPerSecond) &&
        s_outgoingState == OutgoingState::Sending)
        SetTextIfChanged(g_hStaticSpeed, FormatSpeedLabel(mbPerSecond));
}

void ShowOutgoingState(OutgoingState state)
{
    s_outgoingState = state;
    const char* text = StateText(state);
    if (text != nullptr) {
        SetTextIfChanged(g_hStaticSpeed, text);
    } else {
        // Data moves (again): the speed counts from here, not across the wait.
        RestartSpeedSample(s_outgoingSpeed, g_progressClock());
        // RestartSpeedSample zeroes lastBytes, and this line sets it to the bytes already sent so
        // the first reading counts only what moves from now on. With 40 MB sent before a wait,
        // leaving it at 0 would add those 40 MB to the first reading.
        s_outgoingSpeed.lastBytes = s_outgoingSent;
        SetTextIfChanged(g_hStaticSpeed, TXT_SPEED_IDLE);
    }
}

void ShowOutgoingStopping() { EnableWindow(g_hBtnSend, FALSE); }

void ShowOutgoingEnd(const SendOutcome& outcome)
{
    // An incomplete batch keeps its bytes label and leaves the bar at the outcome's own position.
    SetBar(SendOutcomeComplete(outcome) ? PROGRESS_RANGE : outcome.barPosition);
    if (SendOutcomeComplete(outcome)) SetTextIfChanged(g_hStaticBytes, FormatBytesOfTotal(s_outgoingTotal, s_outgoingTotal));
    SetTextIfChanged(g_hStaticSpeed, TXT_SPEED_IDLE);
    SetTextIfChanged(g_hBtnSend, TXT_BTN_SEND);
    EnableWindow(g_hBtnSend, TRUE);
}
