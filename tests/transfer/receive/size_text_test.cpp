// Sizes as the receiving windows show them.
#include <gtest/gtest.h>

#include <string>

#include "transfer/size_text.h"

namespace {

const std::string BYTES = "\xD7\xD6\xBD\xDA";  // 字节

// The unit is picked from the exact value before rounding: 1048575 is 1023.999 KB and prints 1024
// KB rather than 1.00 MB. 10235 is 9.9951 KB, which would give four digits at two decimals, so one
// decimal is used. Below 1024 the count is shown whole.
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

// Adds each size into one ByteTotal through AddBytes, in the given order.
ByteTotal TotalOf(std::initializer_list<uint64_t> sizes)
{
    ByteTotal total;
    for (uint64_t size : sizes) AddBytes(total, size);
    return total;
}

TEST(FormatOfferTotal, CountAndTotalSize)
{
    // 共 3 个文件，50.0 GB
    EXPECT_EQ(FormatOfferTotal(3, TotalOf({50ull << 30})), "\xB9\xB2 3 \xB8\xF6\xCE\xC4\xBC\xFE\xA3\xAC" "50.0 GB");
}

// Totals beyond 2^64 stay exact: two halves are 2^64 (16 EB), three are 24 EB, and two UINT64_MAX
// plus 2 are exactly 2^65 (32 EB).
TEST(ByteTotal, SizesPastSixtyFourBitsAddUpWithoutWrapping)
{
    const uint64_t half = 1ull << 63;
    EXPECT_EQ(FormatByteTotal(TotalOf({half, half})), "16.0 EB");  // 2^64: wrapped, it read "0 字节"
    EXPECT_EQ(FormatByteTotal(TotalOf({half, half, half})), "24.0 EB");
    EXPECT_EQ(FormatByteTotal(TotalOf({UINT64_MAX, UINT64_MAX, 2})), "32.0 EB");
    EXPECT_EQ(FormatByteTotal(TotalOf(std::initializer_list<uint64_t>(
                  {UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX}))),
              "128 EB");
    EXPECT_EQ(FormatByteTotal(TotalOf({3, 4})), "7 " + BYTES);
    EXPECT_EQ(FormatOfferTotal(2, TotalOf({half, half})), "\xB9\xB2 2 \xB8\xF6\xCE\xC4\xBC\xFE\xA3\xAC" "16.0 EB");
    EXPECT_EQ(ByteTotalValue(TotalOf({half, half, 5})), 18446744073709551616.0 + 5);
}

// 13107200 is 12.5 × 1048576, so it shows as 12.5 MB; the second call passes the total as a plain
// uint64_t rather than a ByteTotal.
TEST(FormatBytesOfTotal, ReceivedAgainstTheAnnouncedTotal)
{
    EXPECT_EQ(FormatBytesOfTotal(1234567, TotalOf({1ull << 30})), "1.18 MB / 1.00 GB");
    EXPECT_EQ(FormatBytesOfTotal(0, TotalOf({0})), "0 " + BYTES + " / 0 " + BYTES);
    // An outgoing batch's total, in 64 bits.
    EXPECT_EQ(FormatBytesOfTotal(13107200, uint64_t{1} << 30), "12.5 MB / 1.00 GB");
    EXPECT_EQ(FormatBytesOfTotal(UINT64_MAX, UINT64_MAX), "16.0 EB / 16.0 EB");
}

}  // namespace
