#include "transfer/size_text.h"

#include <cstdio>

#include "app/texts.h"

std::string FormatByteSize(uint64_t bytes)
{
    char text[64];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, TXT_SIZE_BYTES_FORMAT, static_cast<unsigned>(bytes));
        return text;
    }
    double value = static_cast<double>(bytes) / 1024;
    unsigned unit = 0;
    while (value >= 1024 && unit + 1 < TXT_SIZE_UNIT_COUNT) {
        value /= 1024;
        ++unit;
    }
    // Three significant digits; a figure that rounds up to the next power of
    // ten takes one decimal fewer (999.96 KB shows as "1000 KB", not "1000.0 KB").
    int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
    std::snprintf(text, sizeof text, TXT_SIZE_UNITS_FORMAT, decimals, value, TXT_SIZE_UNITS[unit]);
    return text;
}

std::string FormatOfferTotal(size_t fileCount, uint64_t totalBytes)
{
    char text[128];
    std::snprintf(text, sizeof text, TXT_OFFER_TOTAL_FORMAT, static_cast<unsigned>(fileCount),
                  FormatByteSize(totalBytes).c_str());
    return text;
}
