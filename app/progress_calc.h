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

// current / total in thousandths, truncated; total must not be 0 and
// current not above it.
int ProgressPosition(uint64_t total, uint64_t current);

// Restarts the sample at a new batch: time now, 0 bytes.
void RestartSpeedSample(SpeedSample& sample, int64_t nowNs);

// Takes a reading at nowNs with `current` bytes moved. When more than a
// millisecond has passed since the last reading, stores the speed in MB/s
// (1 MB = 1048576 bytes), moves the sample on and returns true; otherwise
// leaves the sample alone and returns false.
bool TakeSpeedReading(SpeedSample& sample, uint64_t current, int64_t nowNs, double& mbPerSecond);

// The speed label's text for a reading.
std::string FormatSpeedLabel(double mbPerSecond);

// "12.5 MB / 1.00 GB": bytes moved of a batch's bytes, each as a size.
std::string FormatBytesOfTotal(uint64_t moved, uint64_t total);
