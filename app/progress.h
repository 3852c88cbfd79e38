#pragma once
// The transfer progress display: bar, speed label, Send button, completion.
// Window thread only.
#include <windows.h>

#include <cstdint>

#include "app/transfer_result.h"

// Moves the bar to current/total and, when due, refreshes the speed label.
void UpdateProgress(uint64_t total, uint64_t current);

// Prepares counters and display for a new batch of `total` bytes.
void BeginTransferProgress(uint64_t total);

// The end of a batch (WM_TRANSFER_DONE, carrying a packed TransferResult):
// label reset, bar where the batch got to (full when it arrived whole), Send
// enabled, and one box that says how it ended.
void OnTransferDone(WPARAM wParam, LPARAM lParam);

// For the workers: posts WM_TRANSFER_DONE with the batch's result to the main
// window. The completion must never be lost (a batch without it would leave
// Send disabled for good), so a post refused by a full message queue is tried
// again while the window lives.
void PostTransferDone(const TransferResult& result);

// The steady clock the speed readings use, in nanoseconds. Tests replace it
// to check the millisecond rule and the speed figure without sleeping.
using ProgressClock = int64_t (*)();
extern ProgressClock g_progressClock;
int64_t SteadyClockNs();
