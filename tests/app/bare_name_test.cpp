#include <gtest/gtest.h>

#include "app/bare_name.h"

TEST(BareName, PartAfterTheLastSeparator)
{
    const char* cases[][2] = {
        {"C:\\data\\a.txt", "a.txt"}, {"C:/data/a.txt", "a.txt"}, {"a/b\\c.txt", "c.txt"}, {"a\\b/c.txt", "c.txt"},
        {"plain.txt", "plain.txt"},   {"C:\\data\\", ""},         {"", ""},                 {"..\\..\\x.txt", "x.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(BareName(c[0]), c[1]) << c[0];
}
