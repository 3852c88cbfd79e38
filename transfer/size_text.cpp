/*
 * Turns byte counts into the texts the windows show. A ByteTotal sums 64-bit counts in `low` and
 * counts each wrap past 2^64 in `carries`, so no sum is lost. Every formatter ends in
 * FormatByteValue, which works on a double.
 */
#include "transfer/size_text.h"

#include <cstdio>

#include "app/texts.h"

namespace {

constexpr double KIBI = 1024;
constexpr double TWO_TO_THE_64 = 18446744073709551616.0;

std::string FormatByteValue(double bytes)
{
    char text[64];
    if (bytes < KIBI) {
        std::snprintf(text, sizeof text, TXT_SIZE_BYTES_FORMAT, static_cast<unsigned>(bytes));
        return text;
    }
    double value = bytes / KIBI;
    unsigned unit = 0;
    // Each pass divides by 1024 and stops below 1024 or at the last unit, where the figure keeps
    // growing. Example: 1,572,864 bytes gives 1536 after the first division, then 1.5 at unit
    // index 1. Since 1.5 < 9.995, it gets two decimals: "1.50".
    while (value >= KIBI && unit + 1 < TXT_SIZE_UNIT_COUNT) {
        value /= KIBI;
        ++unit;
    }
    // Three significant digits; a figure that rounds up to the next power of
    // ten takes one decimal fewer (999.96 KB shows as "1000 KB", not "1000.0 KB").
    const int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
    std::snprintf(text, sizeof text, TXT_SIZE_UNITS_FORMAT, decimals, value, TXT_SIZE_UNITS[unit]);
    return text;
}

}  // namespace

void AddBytes(ByteTotal& total, uint64_t bytes)
{
    total.low += bytes;
    // Unsigned addition wraps, and the sum comes out smaller than the added count exactly when it
    // wrapped. Example: a low of 2^64-1 plus 2 leaves 1, which counts one carry.
    if (total.low < bytes) ++total.carries;
}

uint64_t SaturatedBytes(const ByteTotal& total) { return total.carries != 0 ? UINT64_MAX : total.low; }

double ByteTotalValue(const ByteTotal& total)
{
    // Each carry is worth 2^64. A double is exact only up to 2^53, so larger totals round.
    return static_cast<double>(total.carries) * TWO_TO_THE_64 + static_cast<double>(total.low);
}

std::string FormatByteSize(uint64_t bytes) { return FormatByteValue(static_cast<double>(bytes)); }

std::string FormatByteTotal(const ByteTotal& total) { return FormatByteValue(ByteTotalValue(total)); }

std::string FormatOfferTotal(size_t fileCount, const ByteTotal& totalBytes)
{
    char text[128];
    std::snprintf(text, sizeof text, TXT_OFFER_TOTAL_FORMAT, static_cast<unsigned>(fileCount),
                  FormatByteTotal(totalBytes).c_str());
    return text;
}

std::string FormatBytesOfTotal(uint64_t bytes, const ByteTotal& total)
{
    char text[128];
    std::snprintf(text, sizeof text, TXT_BYTES_OF_TOTAL_FORMAT, FormatByteSize(bytes).c_str(),
                  FormatByteTotal(total).c_str());
    return text;
}

std::string FormatBytesOfTotal(uint64_t bytes, uint64_t total)
{
    // A single 64-bit count added to an empty total never carries, so the ByteTotal holds it
    // exactly.
    ByteTotal whole;
    AddBytes(whole, total);
    return FormatBytesOfTotal(bytes, whole);
}
