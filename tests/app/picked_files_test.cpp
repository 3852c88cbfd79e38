// Turning dropped paths into file list entries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/picked_files.h"

namespace {

using Paths = std::vector<std::wstring>;

TEST(PickedFiles, ADropKeepsItsOrderAndOpensFoldersOneLevelDeep)
{
    const std::wstring deep = L"C:\\" + std::wstring(280, L'd');  // longer than the old 259 limit
    const std::map<std::wstring, Paths> folders = {
        {L"C:\\photos", {L"1.jpg", L"2.jpg"}},
        {L"C:\\", {L"boot.ini"}},
        {L"C:\\\u6dfa", {L"x"}},  // 淺: its code page 936 form ends in 0x5C, its UTF-16 does not
        {L"C:\\empty", {}},
        {deep, {L"\ubcf4\uace0\uc11c.txt"}},
    };
    const auto isFolder = [&](const std::wstring& path) { return folders.count(path) != 0; };
    const auto filesIn = [&](const std::wstring& folder) { return folders.at(folder); };

    EXPECT_EQ(ExpandDroppedPaths({L"C:\\b.txt", L"C:\\photos", L"C:\\a.txt", L"C:\\empty", L"C:\\", L"C:\\\u6dfa", deep},
                                 isFolder, filesIn),
              (Paths{L"C:\\b.txt", L"C:\\photos\\1.jpg", L"C:\\photos\\2.jpg", L"C:\\a.txt", L"C:\\boot.ini",
                     L"C:\\\u6dfa\\x", deep + L"\\\ubcf4\uace0\uc11c.txt"}));
    EXPECT_TRUE(ExpandDroppedPaths({}, isFolder, filesIn).empty());
}

}  // namespace
