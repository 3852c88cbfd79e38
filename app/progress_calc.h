#pragma once
// Arithmetic of the progress display: bar position and speed readings.
// No platform calls, so it is tested on its own with made-up clock values.
#include <cstdint>
#include <string>

constexpr int PROGRESS_RANGE = 1000;  // the bar counts thousandths

// The speed sample kept between two readings.
struct SpeedSample {
    bool started = false;     // lastTime is set once the first reading or reset ran
    int64_t lastTimeNs = 0;   // steady-clock time of the last reading
    uint64_t lastBytes = 0;   // byte count of the last reading
};

// current / total in thousandths, truncated; 0 for a total of 0, and a
// current above the total counts as the total.
int ProgressPosition(uint64_t total, uint64_t current);

// Restarts the sample at a new batch: time now, 0 bytes.
void RestartSpeedSample(SpeedSample& sample, int64_t nowNs);

// The shortest time a speed reading spans. Progress messages that queued
// while the window thread was busy (a modal box, a repaint) arrive in a burst;
// readings a millisecond apart then divide their bytes by almost no time and
// show several times the real speed. Over half a second the figure stays
// true and a person can read it.
constexpr int64_t SPEED_READING_MIN_NS = 500'000'000;

// Takes a reading at nowNs with `current` bytes moved. When more than
// SPEED_READING_MIN_NS has passed since the last reading, stores the speed
// in MB/s (1 MB = 1048576 bytes), moves the sample on and returns true;
// otherwise leaves the sample alone and returns false.
bool TakeSpeedReading(SpeedSample& sample, uint64_t current, int64_t nowNs, double& mbPerSecond);

// The speed label's text for a reading.
std::string FormatSpeedLabel(double mbPerSecond);

