#include "app/long_path.h"

#include <gtest/gtest.h>

TEST(LongPath, GivesFullPathsTheVerbatimFormAndLeavesTheRest)
{
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\a\\b.txt", L"\\\\?\\C:\\a\\b.txt"},
        {L"d:\\", L"\\\\?\\d:\\"},
        {L"\\\\server\\share\\x.mp4", L"\\\\?\\UNC\\server\\share\\x.mp4"},
        {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
        {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
        {L"Received\\a.txt", L"Received\\a.txt"},  // relative: the system resolves it
        {L"C:\\a\\..\\b.txt", L"C:\\a\\..\\b.txt"},  // ".." must be read by the system
        {L"C:\\a\\.\\b.txt", L"C:\\a\\.\\b.txt"},
        {L"C:/a/b.txt", L"C:/a/b.txt"},
        {L"C:\\a\\..b.txt", L"\\\\?\\C:\\a\\..b.txt"},  // only whole components count
        {L"", L""},
    };
    // Each case is checked on its own, so one wrong entry does not hide the rest.
    for (const auto& c : cases) EXPECT_EQ(LongPath(c.path), c.expected);
}

TEST(LongPath, KeepsAPathLongerThanTheOldLimitWhole)
{
    std::wstring path = L"C:";
    // Ten one-digit and thirty two-digit segments add 390 characters; with "C:" and the
    // seven-character file name the path is 399 long.
    for (int i = 0; i < 40; ++i) path += L"\\folder-" + std::to_wstring(i);
    // The non-ASCII name shows that the prefix is added without touching UTF-16 characters.
    path += L"\\\u62a5\u544a.txt";
    ASSERT_GT(path.size(), 259u);
    EXPECT_EQ(LongPath(path), L"\\\\?\\" + path);
}
