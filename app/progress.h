#pragma once
// The main window's display of the outgoing batch: the bar, "bytes sent of
// the total", the speed (or what the batch waits for) and the Send button,
// which reads 取消 while a batch goes out. Window thread only. (The incoming
// batch has a window of its own: transfer/incoming_window.h.)
#include <windows.h>

#include <cstdint>

#include "app/transfer_result.h"

// What the outgoing batch is doing, as the send worker tells it (WM_SEND_STATE).
enum class OutgoingState : uint8_t {
    Connecting = 0,
    Sending = 1,           // data moves: the speed shows
    WaitingForAnswer = 2,  // nothing moves, and nothing showed yet that the receiver reads
    WaitingForReply = 3,   // everything went out; the receiver has not said yet that it stored it
};

// A batch of `total` bytes starts: bar at 0, "0 / total", "connecting",
// the Send button reads 取消.
void ShowOutgoingStart(uint64_t total);

// `sent` data bytes of the batch have gone out.
void ShowOutgoingProgress(uint64_t sent);

void ShowOutgoingState(OutgoingState state);

// 取消 was pressed: the button is greyed until the batch has ended.
void ShowOutgoingStopping();

// The batch has ended: the bar where it got (full when it arrived whole),
// the figures kept, the speed label idle, the Send button back.
void ShowOutgoingEnd(const SendOutcome& outcome);

// The steady clock the speed readings use, in nanoseconds. Tests replace it
// to check the reading window and the speed figure without sleeping.
using ProgressClock = int64_t (*)();
extern ProgressClock g_progressClock;
int64_t SteadyClockNs();
