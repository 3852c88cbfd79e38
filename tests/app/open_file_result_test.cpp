// Reading what the multi-select Open dialog leaves in its result buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/open_file_result.h"

namespace {

using Paths = std::vector<std::wstring>;

Paths Parse(const std::wstring& characters, size_t size = 256)
{
    std::wstring buffer = characters;
    buffer.resize(size, L'\0');
    return ParseOpenFileResult(buffer.data(), size);
}

TEST(OpenFileResult, OneFileIsItsFullPath)
{
    EXPECT_EQ(Parse(std::wstring(L"C:\\data\\a.txt\0", 15)), Paths{L"C:\\data\\a.txt"});
}

TEST(OpenFileResult, SeveralFilesAreFolderBackslashNameInDialogOrder)
{
    const std::wstring buffer(L"C:\\data\0c.txt\0a.txt\0b.bin\0\0", 27);
    EXPECT_EQ(Parse(buffer), (Paths{L"C:\\data\\c.txt", L"C:\\data\\a.txt", L"C:\\data\\b.bin"}));
}

TEST(OpenFileResult, AFolderEndingInABackslashGetsNoSecondOne)
{
    // A drive root: "C:\\x" would name nothing in the long form of a path.
    EXPECT_EQ(Parse(std::wstring(L"C:\\\0x\0y\0\0", 9)), (Paths{L"C:\\x", L"C:\\y"}));
}

TEST(OpenFileResult, NamesOfEveryScriptAndAnyLengthAreKept)
{
    const std::wstring folder = L"C:\\" + std::wstring(300, L'd');
    const std::wstring buffer = folder + L'\0' + L"\ubcf4\uace0\uc11c.txt" + L'\0' + L"Se\u00f1or.pdf" + L'\0' + L'\0';
    EXPECT_EQ(Parse(buffer, 1024), (Paths{folder + L"\\\ubcf4\uace0\uc11c.txt", folder + L"\\Se\u00f1or.pdf"}));
}

TEST(OpenFileResult, AResultThatFillsTheBufferExactlyIsRead)
{
    std::wstring names = std::wstring(L"C:\\d\0", 5) + std::wstring(249, L'n');
    names += std::wstring(L"\0\0", 2);
    ASSERT_EQ(names.size(), 256u);
    EXPECT_EQ(Parse(names), Paths{L"C:\\d\\" + std::wstring(249, L'n')});
}

TEST(OpenFileResult, AResultCutOffByTheBufferAddsNothing)
{
    // Wine's dialog cuts a selection that does not fit and still reports
    // success; nothing of it may be added, and nothing past the end is read.
    EXPECT_TRUE(Parse(std::wstring(256, L'p')).empty());
    EXPECT_TRUE(Parse(std::wstring(L"C:\\d\0", 5) + std::wstring(251, L'n')).empty());
    EXPECT_TRUE(Parse(std::wstring(L"C:\\d\0a\0", 7) + std::wstring(248, L'n') + std::wstring(1, L'\0')).empty());
    EXPECT_TRUE(Parse(std::wstring(L"C:\\d\0", 5) + std::wstring(250, L'n') + std::wstring(1, L'\0')).empty());
}

TEST(OpenFileResult, EmptyBufferAddsNothing)
{
    EXPECT_TRUE(Parse(L"").empty());
    EXPECT_TRUE(ParseOpenFileResult(nullptr, 0).empty());
}
}  // namespace
