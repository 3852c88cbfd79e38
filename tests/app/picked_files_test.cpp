// Turning picked and dropped paths into file list entries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/picked_files.h"

namespace {

using Paths = std::vector<std::string>;

TEST(PickedFiles, PathsLongerThanAMaxPathBufferAreLeftOutAndCounted)
{
    const std::string fits = "C:\\" + std::string(FILE_LIST_PATH_LIMIT - 3, 'a');
    const std::string tooLong = fits + "b";
    ASSERT_EQ(fits.size(), 259u);
    const PickedFiles picked = KeepListablePaths({tooLong, fits, "C:\\x", tooLong, fits});
    EXPECT_EQ(picked.paths, (Paths{fits, "C:\\x", fits}));
    EXPECT_EQ(picked.tooLong, 2u);
    EXPECT_EQ(KeepListablePaths({}).tooLong, 0u);
}

TEST(PickedFiles, ADropKeepsItsOrderAndOpensFoldersOneLevelDeep)
{
    // 淺 is 9C 5C in code page 936: a folder ending in it does not end in a separator.
    const std::string shallow = "C:\\\x9c\x5c";
    const std::map<std::string, Paths> folders = {
        {"C:\\photos", {"1.jpg", "2.jpg"}},
        {"C:\\", {"boot.ini"}},
        {shallow, {"x"}},
        {"C:\\empty", {}},
    };
    const auto isFolder = [&](const std::string& path) { return folders.count(path) != 0; };
    const auto filesIn = [&](const std::string& folder) { return folders.at(folder); };

    EXPECT_EQ(ExpandDroppedPaths({"C:\\b.txt", "C:\\photos", "C:\\a.txt", "C:\\empty", "C:\\", shallow}, isFolder, filesIn),
              (Paths{"C:\\b.txt", "C:\\photos\\1.jpg", "C:\\photos\\2.jpg", "C:\\a.txt", "C:\\boot.ini",
                     shallow + "\\x"}));
    EXPECT_TRUE(ExpandDroppedPaths({}, isFolder, filesIn).empty());
}
}  // namespace
