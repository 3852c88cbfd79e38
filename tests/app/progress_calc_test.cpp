// Bar position and speed readings of the progress display.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/progress_calc.h"

namespace {

constexpr int64_t MS = 1000000;        // nanoseconds per millisecond
constexpr int64_t SECOND = 1000 * MS;
constexpr uint64_t MIB = 1048576;

// Positions are thousandths of the total, rounded down: 2 of 3 gives 666, not 667. One byte of 8
// TiB gives 0 rather than being rounded up to a visible step. The UINT64_MAX cases expect results
// where current times 1000 would not fit in 64 bits.
TEST(ProgressPosition, ThousandthsTruncated)
{
    struct Case {
        uint64_t total, current;
        int position;
    } cases[] = {
        {3, 1, 333}, {3, 2, 666}, {3, 3, 1000}, {1000, 0, 0}, {1, 0, 0},
        {UINT64_MAX, UINT64_MAX, 1000}, {UINT64_MAX, UINT64_MAX / 2, 500},
        {8ull << 40, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPosition(c.total, c.current), c.position) << c.current << "/" << c.total;
}

// 3 MIB over the 2 s from 100 s to 102 s is 1.5. A counted reading becomes the baseline for the
// next one, and the label shows two decimals.
TEST(SpeedReading, ThreeMebibytesInTwoSecondsShowsOneAndAHalf)
{
    SpeedSample sample;
    RestartSpeedSample(sample, 100 * SECOND);
    double speed = -1;
    ASSERT_TRUE(TakeSpeedReading(sample, 3 * MIB, 102 * SECOND, speed));
    EXPECT_DOUBLE_EQ(speed, 1.5);
    EXPECT_EQ(FormatSpeedLabel(speed), "\xcb\xd9\xb6\xc8: 1.50 MB/s");  // "速度: 1.50 MB/s"
    EXPECT_EQ(sample.lastBytes, 3 * MIB);
    EXPECT_EQ(sample.lastTimeNs, 102 * SECOND);
}

// A reading counts only when more than 500 ms have passed since the baseline. Refused readings
// change neither speed nor the baseline, so 300 bytes at 500 ms + 1 ns is measured from 0 bytes at
// time 0.
TEST(SpeedReading, OnlyReadingsMoreThanHalfASecondApartCount)
{
    SpeedSample sample;
    RestartSpeedSample(sample, 0);
    double speed = -1;
    EXPECT_FALSE(TakeSpeedReading(sample, 100, 0, speed));
    EXPECT_FALSE(TakeSpeedReading(sample, 200, 500 * MS, speed)) << "exactly half a second is not enough";
    EXPECT_EQ(speed, -1);
    EXPECT_EQ(sample.lastBytes, 0u);
    EXPECT_EQ(sample.lastTimeNs, 0);
    EXPECT_TRUE(TakeSpeedReading(sample, 300, 500 * MS + 1, speed));
    EXPECT_EQ(sample.lastBytes, 300u);
}

TEST(SpeedReading, ABurstOfQueuedReadingsShowsNoSpike)
{
    // 10 MB/s for a second, then the window thread is held for 2 s while 60
    // readings queue; they arrive a microsecond apart.
    SpeedSample sample;
    RestartSpeedSample(sample, 0);
    double speed = 0;
    ASSERT_TRUE(TakeSpeedReading(sample, 10 * MIB, 1 * SECOND, speed));
    double highest = 0;
    // The first queued reading comes 2 s after the baseline, so it counts as a third of a MIB over
    // 2 s, about 0.17, and moves the baseline. The others are microseconds later and are refused,
    // so no burst of bytes is divided by a tiny interval.
    for (int i = 1; i <= 60; ++i) {
        if (TakeSpeedReading(sample, 10 * MIB + i * (MIB / 3), 3 * SECOND + i * 1000, speed))
            highest = std::max(highest, speed);
    }
    EXPECT_LE(highest, 10.0);
}

// A sample never restarted starts itself on its first reading. That reading sets the time but
// counts no speed, and the next one is measured from 0 bytes.
TEST(SpeedReading, FirstReadingOfTheProcessStartsTheSample)
{
    SpeedSample sample;
    double speed = -1;
    EXPECT_FALSE(TakeSpeedReading(sample, 5000, 7 * SECOND, speed));
    EXPECT_TRUE(sample.started);
    EXPECT_EQ(sample.lastTimeNs, 7 * SECOND);
    EXPECT_TRUE(TakeSpeedReading(sample, 5000 + MIB, 8 * SECOND, speed));
    EXPECT_DOUBLE_EQ(speed, 5000.0 / MIB + 1.0);  // counted from 0 bytes
}

// After a restart at 5 s, 2 MIB at 6 s reads 2.0. The 10 MIB the sample saw before the restart is
// not subtracted.
TEST(SpeedReading, SecondBatchCountsFromZero)
{
    SpeedSample sample;
    RestartSpeedSample(sample, 0);
    double speed = 0;
    ASSERT_TRUE(TakeSpeedReading(sample, 10 * MIB, 1 * SECOND, speed));
    RestartSpeedSample(sample, 5 * SECOND);
    ASSERT_TRUE(TakeSpeedReading(sample, 2 * MIB, 6 * SECOND, speed));
    EXPECT_DOUBLE_EQ(speed, 2.0);
}
}  // namespace
