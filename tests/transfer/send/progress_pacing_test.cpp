// Which chunks of a batch get a progress message.
#include "transfer/progress_pacing.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t MS = 1'000'000;

TEST(ProgressPacing, FirstAndLastChunkAlwaysReported)
{
    ProgressPacer pacer;
    EXPECT_TRUE(ShouldPostProgress(pacer, 1000 * MS, false));
    EXPECT_FALSE(ShouldPostProgress(pacer, 1000 * MS + 1, false));
    EXPECT_TRUE(ShouldPostProgress(pacer, 1000 * MS + 2, true));
}

TEST(ProgressPacing, FastChunksReportedOncePerInterval)
{
    // 100 chunks a millisecond for a second: one message per interval, about
    // the screen's pace.
    ProgressPacer pacer;
    int posted = 0;
    for (int64_t t = 0; t < 1000 * MS; t += MS / 100) posted += ShouldPostProgress(pacer, t, false);
    EXPECT_EQ(posted, 1000 * MS / PROGRESS_POST_INTERVAL_NS);
    EXPECT_GE(posted, 30);
    EXPECT_LE(posted, 60);
}

TEST(ProgressPacing, SlowChunksEachReported)
{
    // A chunk every interval or slower: every one is reported, as without pacing.
    ProgressPacer pacer;
    for (int64_t t = 0; t < 1000 * MS; t += PROGRESS_POST_INTERVAL_NS) EXPECT_TRUE(ShouldPostProgress(pacer, t, false));
}

TEST(ProgressPacing, ClockBeforeTheFirstMessageDoesNotMatter)
{
    // The first chunk is reported whatever the clock reads, negative included.
    ProgressPacer pacer;
    EXPECT_TRUE(ShouldPostProgress(pacer, -7, false));
    EXPECT_FALSE(ShouldPostProgress(pacer, -6, false));
}

}  // namespace
