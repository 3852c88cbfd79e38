/*
 * Holds the pure arithmetic behind the progress display: clock values come in from the caller, and
 * the caller's SpeedSample is the only state.
 */
#include "app/progress_calc.h"

#include <cstdio>

#include "app/texts.h"

int ProgressPosition(uint64_t total, uint64_t current)
{
    if (total == 0) return 0;
    if (current > total) current = total;
    const double fraction = static_cast<double>(current) / static_cast<double>(total);
    // For example, a total of 3000 and a current of 1000 give 0.333... * 1000, truncated to 333.
    return static_cast<int>(fraction * PROGRESS_RANGE);
}

void RestartSpeedSample(SpeedSample& sample, int64_t nowNs)
{
    sample.started = true;
    sample.lastTimeNs = nowNs;
    sample.lastBytes = 0;
}

bool TakeSpeedReading(SpeedSample& sample, uint64_t current, int64_t nowNs, double& mbPerSecond)
{
    if (!sample.started) {
        sample.started = true;
        sample.lastTimeNs = nowNs;
    }
    const double elapsed = static_cast<double>(nowNs - sample.lastTimeNs) / 1e9;
    // The first reading starts the sample and returns false because no time has passed, and
    // exactly SPEED_READING_MIN_NS also returns false. For example, 600 ms and 3145728 bytes give
    // 3 / 0.6 = 5 MB/s.
    if (nowNs - sample.lastTimeNs <= SPEED_READING_MIN_NS) return false;
    const uint64_t moved = current - sample.lastBytes;
    mbPerSecond = static_cast<double>(moved) / elapsed / 1048576.0;
    sample.lastBytes = current;
    sample.lastTimeNs = nowNs;
    return true;
}

std::string FormatSpeedLabel(double mbPerSecond)
{
    char text[64];
    std::snprintf(text, sizeof text, TXT_SPEED_FORMAT, mbPerSecond);
    return text;
}
