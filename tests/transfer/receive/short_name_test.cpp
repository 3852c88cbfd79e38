// Names shortened in the middle for the request window: the extension
// always shows.
#include <gtest/gtest.h>

#include "transfer/short_name.h"

namespace {

// Every character 10 pixels wide, the ellipsis too.
int TenPerCharacter(const std::wstring& text) { return static_cast<int>(text.size()) * 10; }

// Ten characters cost exactly 100 pixels, so a name exactly as wide as the room still counts as
// fitting; an empty name fits even zero room.
TEST(ShortenInMiddle, NameThatFitsStaysWhole)
{
    EXPECT_EQ(ShortenInMiddle(L"report.pdf", 100, TenPerCharacter), L"report.pdf");
    EXPECT_EQ(ShortenInMiddle(L"", 0, TenPerCharacter), L"");
}

TEST(ShortenInMiddle, BlanksBeforeTheRealExtensionCannotHideIt)
{
    // 发票.pdf, 60 blanks, .exe: shown in 20 characters' room.
    const std::wstring name = L"\u53d1\u7968.pdf" + std::wstring(60, L' ') + L".exe";
    // 70 characters (700 px) go into room for 20: the first 11, the ellipsis, then four blanks and
    // .exe, so the extension after the run of blanks still shows.
    const std::wstring shown = ShortenInMiddle(name, 200, TenPerCharacter);
    EXPECT_EQ(shown, L"\u53d1\u7968.pdf" + std::wstring(5, L' ') + L"\u2026    .exe");
    EXPECT_EQ(shown.size(), 20u);
}

// 43 characters go into room for 15: five from the start, the ellipsis, and nine from the end,
// which are the whole .docx plus four letters before it.
TEST(ShortenInMiddle, CutInTheMiddleKeepingTheStartAndTheEnd)
{
    const std::wstring name = L"a-very-long-name-of-a-quarterly-report.docx";
    const std::wstring shown = ShortenInMiddle(name, 150, TenPerCharacter);
    EXPECT_EQ(shown, L"a-ver\u2026port.docx");
    EXPECT_LE(TenPerCharacter(shown), 150);
}

// With room for 6, 5 and 3 characters: the ellipsis and .exe take five, one letter of the start
// fits only at six, and at three only the last two characters remain.
TEST(ShortenInMiddle, TightRoomKeepsTheExtensionBeforeAnyStart)
{
    const std::wstring name = L"abcdefghijklmnopqrstuvwxyz.exe";
    EXPECT_EQ(ShortenInMiddle(name, 60, TenPerCharacter), L"a\u2026.exe");
    EXPECT_EQ(ShortenInMiddle(name, 50, TenPerCharacter), L"\u2026.exe");
    // Not even the extension: as much of the end as fits.
    EXPECT_EQ(ShortenInMiddle(name, 30, TenPerCharacter), L"\u2026xe");
}

TEST(ShortenInMiddle, NameWithoutExtensionKeepsItsLastCharacters)
{
    EXPECT_EQ(ShortenInMiddle(L"abcdefghijklmnopqrstuvwxyz", 150, TenPerCharacter), L"abcdef\u2026stuvwxyz");
}

// Each pair costs 20 px here; every width from 50 to 300 must keep both halves of each pair
// together and still end in .png.
TEST(ShortenInMiddle, SurrogatePairsAreNeverCut)
{
    const std::wstring pair = L"\xD83D\xDE00";
    std::wstring name;
    for (int i = 0; i < 20; ++i) name += pair;
    name += L".png";
    for (int width = 50; width <= 300; width += 10) {
        const std::wstring shown = ShortenInMiddle(name, width, TenPerCharacter);
        EXPECT_LE(TenPerCharacter(shown), width);
        for (size_t i = 0; i < shown.size(); ++i) {
            const bool high = shown[i] >= 0xD800 && shown[i] <= 0xDBFF;
            const bool low = shown[i] >= 0xDC00 && shown[i] <= 0xDFFF;
            if (high) EXPECT_TRUE(i + 1 < shown.size() && shown[i + 1] == 0xDE00) << width;
            if (low) EXPECT_TRUE(i > 0 && shown[i - 1] == 0xD83D) << width;
        }
        EXPECT_EQ(shown.substr(shown.size() - 4), L".png");
    }
}

}  // namespace
