// Where the link for a published file goes.
#include <gtest/gtest.h>

#include "share/link_name.h"

namespace {

TEST(SmbLinkPath, BareNameAfterTheLastSeparatorInTheShareFolder)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* link;
    } cases[] = {
        {L"C:\\Videos\\film.mkv", L"C:\\SMB_Media\\film.mkv"},
        {L"D:/music/a\\b/song.mp3", L"C:\\SMB_Media\\song.mp3"},
        {L"loose.txt", L"C:\\SMB_Media\\loose.txt"},
        {L"C:\\folder\\", L"C:\\SMB_Media\\"},
    };
    // The name is taken after whichever of '\' or '/' comes last, so the mixed path gives song.mp3
    // and a trailing separator leaves an empty name.
    for (const Case& c : cases) EXPECT_EQ(SmbLinkPath(c.path), c.link);
}

}  // namespace
