/*
 * Throttles a batch's progress messages by comparing each chunk's time with the pacer's last post.
 */
#include "transfer/progress_pacing.h"

bool ShouldPostProgress(ProgressPacer& pacer, int64_t nowNs, bool lastChunk)
{
    // Example: after a post at 0 ns, a chunk at 20,000,000 ns is skipped, since the interval is
    // 33,333,333 ns.
    if (pacer.started && !lastChunk && nowNs - pacer.lastPostNs < PROGRESS_POST_INTERVAL_NS) return false;
    pacer.started = true;
    pacer.lastPostNs = nowNs;
    return true;
}
