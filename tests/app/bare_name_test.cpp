#include <gtest/gtest.h>

#include "app/bare_name.h"

TEST(BareName, PartAfterTheLastSeparator)
{
    const char* cases[][2] = {
        {"C:\\data\\a.txt", "a.txt"},
        {"C:/data/a.txt", "a.txt"},
        {"a/b\\c.txt", "c.txt"},
        {"a\\b/c.txt", "c.txt"},
        {"plain.txt", "plain.txt"},
        {"C:\\data\\", ""},
        {"", ""},
        {"..\\..\\x.txt", "x.txt"},
        // 报告.docx in code page 936, in a folder.
        {"C:\\d\\\xb1\xa8\xb8\xe6.docx", "\xb1\xa8\xb8\xe6.docx"},
        // 淺 is 9C 5C: its second byte is not a separator.
        {"C:\\d\\\x9c\x5c.txt", "\x9c\x5c.txt"},
        {"\x9c\x5c\x9c\x5c", "\x9c\x5c\x9c\x5c"},
        // A lead byte before '/' or before the end stands alone.
        {"a\x9c/b.txt", "b.txt"},
        {"a\\\x9c", "\x9c"},
        {"\x81\\..\\x.txt", "x.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(BareName(c[0]), c[1]) << c[0];
}

TEST(BareName, WidePathsSplitAtEitherSeparator)
{
    const wchar_t* cases[][2] = {
        {L"C:\\data\\\u62a5\u544a.docx", L"\u62a5\u544a.docx"},
        {L"C:/data/a.txt", L"a.txt"},
        {L"\\\\?\\C:\\x\\\ubcf4\uace0\uc11c.txt", L"\ubcf4\uace0\uc11c.txt"},
        {L"plain.txt", L"plain.txt"},
        {L"C:\\data\\", L""},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(BareName(std::wstring(c[0])), c[1]);
}
