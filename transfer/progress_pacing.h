#pragma once
// How often a worker that moves a batch reports progress to the window.
// No platform include.
//
// Under Wine every posted message, every turn of the window thread's message
// loop and every repaint it causes costs round trips to the wineserver, the
// same server that carries the batch's socket calls (and the repaints go on
// to the X server). One message per 8 KiB chunk (over 130,000 for a 1 GiB
// file) roughly halved the transfer rate, and even 200 a second left the
// window thread a quarter of the process's time. A user sees no more than the
// screen shows, so readings come at about the screen's pace: while data
// streams faster than one chunk per interval, the chunks in between go
// unreported; at lower rates every chunk is reported.
#include <cstdint>

constexpr int64_t PROGRESS_POST_INTERVAL_NS = 1'000'000'000 / 30;  // 30 readings a second at most

struct ProgressPacer {
    bool started = false;    // a message was posted in this batch
    int64_t lastPostNs = 0;  // when
};

// Whether the chunk just moved gets a progress message: the batch's first and
// last chunk always, any other once PROGRESS_POST_INTERVAL_NS has passed
// since the last message. Records the message when it says yes.
bool ShouldPostProgress(ProgressPacer& pacer, int64_t nowNs, bool lastChunk);
