// Sizes as the request window shows them.
#include <gtest/gtest.h>

#include <string>

#include "transfer/size_text.h"

namespace {

const std::string BYTES = "\xD7\xD6\xBD\xDA";  // 字节

TEST(FormatByteSize, ThreeSignificantDigitsInTheLargestFittingUnit)
{
    struct Case {
        uint64_t bytes;
        std::string text;
    } cases[] = {
        {0, "0 " + BYTES},
        {1023, "1023 " + BYTES},
        {1024, "1.00 KB"},
        {5000, "4.88 KB"},
        {10234, "9.99 KB"},
        {10235, "10.0 KB"},           // 9.995 KB would print as "10.00"
        {1048575, "1024 KB"},         // just below 1 MB
        {1234567, "1.18 MB"},
        {50ull << 30, "50.0 GB"},
        {1ull << 40, "1.00 TB"},
        {UINT64_MAX, "16.0 EB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(FormatOfferTotal, CountAndTotalSize)
{
    // 共 3 个文件，50.0 GB
    EXPECT_EQ(FormatOfferTotal(3, 50ull << 30), "\xB9\xB2 3 \xB8\xF6\xCE\xC4\xBC\xFE\xA3\xAC" "50.0 GB");
}

}  // namespace
