// Reading what the multi-select Open dialog leaves in its result buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/open_file_result.h"

namespace {

std::vector<std::string> Parse(const std::string& bytes, size_t size = 256)
{
    std::string buffer = bytes;
    buffer.resize(size, '\0');
    return ParseOpenFileResult(buffer.data(), size);
}

TEST(OpenFileResult, OneFileIsItsFullPath)
{
    EXPECT_EQ(Parse(std::string("C:\\data\\a.txt\0", 15)), std::vector<std::string>{"C:\\data\\a.txt"});
}

TEST(OpenFileResult, SeveralFilesAreFolderBackslashNameInDialogOrder)
{
    const std::string buffer("C:\\data\0c.txt\0a.txt\0b.bin\0\0", 27);
    EXPECT_EQ(Parse(buffer), (std::vector<std::string>{"C:\\data\\c.txt", "C:\\data\\a.txt", "C:\\data\\b.bin"}));
}

TEST(OpenFileResult, FolderIsUsedAsGivenEvenAtADriveRoot)
{
    // One backslash is always put between folder and name.
    EXPECT_EQ(Parse(std::string("C:\\\0x\0y\0\0", 9)), (std::vector<std::string>{"C:\\\\x", "C:\\\\y"}));
}

TEST(OpenFileResult, AResultThatFillsTheBufferExactlyIsRead)
{
    std::string names = std::string("C:\\d\0", 5) + std::string(249, 'n');
    names += std::string("\0\0", 2);
    ASSERT_EQ(names.size(), 256u);
    EXPECT_EQ(Parse(names), std::vector<std::string>{"C:\\d\\" + std::string(249, 'n')});
}

TEST(OpenFileResult, AResultCutOffByTheBufferAddsNothing)
{
    // Wine's dialog cuts a selection that does not fit and still reports
    // success; nothing of it may be added, and nothing past the end is read.
    EXPECT_TRUE(Parse(std::string(256, 'p')).empty());
    EXPECT_TRUE(Parse(std::string("C:\\d\0", 5) + std::string(251, 'n')).empty());
    EXPECT_TRUE(Parse(std::string("C:\\d\0a\0", 7) + std::string(248, 'n') + std::string(1, '\0')).empty());
    EXPECT_TRUE(Parse(std::string("C:\\d\0", 5) + std::string(250, 'n') + std::string(1, '\0')).empty());
}

TEST(OpenFileResult, EmptyBufferAddsNothing)
{
    EXPECT_TRUE(Parse("").empty());
    EXPECT_TRUE(ParseOpenFileResult(nullptr, 0).empty());
}
}  // namespace
