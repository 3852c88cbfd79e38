// Which announced names may be stored in the Received folder, under what
// name, and why the others cannot.
#include <gtest/gtest.h>

#include "transfer/received_name.h"

namespace {

using P = NameProblem;

struct NameCase {
    const wchar_t* announced;
    const wchar_t* stored;  // the final component
    NameProblem problem;
};

const NameCase kNameCases[] = {
    // Plain names are kept as they are, whatever their script.
    {L"a.txt", L"a.txt", P::None},
    {L"report final (2).pdf", L"report final (2).pdf", P::None},
    {L"\u6587\u4ef6.txt", L"\u6587\u4ef6.txt", P::None},              // 文件.txt
    {L"\ubcf4\uace0\uc11c.txt", L"\ubcf4\uace0\uc11c.txt", P::None},  // 보고서.txt
    {L"\xD83D\xDE00.png", L"\xD83D\xDE00.png", P::None},  // an emoji: a surrogate pair in UTF-16
    {L"\u6dfa.txt", L"\u6dfa.txt", P::None},                          // 淺: its code page 936 bytes end in 0x5C
    {L".hidden", L".hidden", P::None},
    {L"a..b", L"a..b", P::None},
    // Only the final component counts.
    {L"a/b/c.txt", L"c.txt", P::None},
    {L"..\\..\\Windows\\System32\\drivers\\etc\\hosts", L"hosts", P::None},
    {L"C:\\Windows\\win.ini", L"win.ini", P::None},
    {L"\\\\server\\share\\f.bin", L"f.bin", P::None},
    {L"/etc/passwd", L"passwd", P::None},
    // Names that are no file in the folder.
    {L"", L"", P::NoName},
    {L".", L".", P::NoName},
    {L"..", L"..", P::NoName},
    {L"dir/", L"", P::NoName},
    {L"dir\\..", L"..", P::NoName},
    // Devices, with any case, extension and blanks before the extension.
    {L"CON", L"CON", P::DeviceName},
    {L"con", L"con", P::DeviceName},
    {L"Con.txt", L"Con.txt", P::DeviceName},
    {L"CON .txt", L"CON .txt", P::DeviceName},
    {L"nul.tar.gz", L"nul.tar.gz", P::DeviceName},
    {L"PRN", L"PRN", P::DeviceName},
    {L"aux.c", L"aux.c", P::DeviceName},
    {L"COM1", L"COM1", P::DeviceName},
    {L"com9.log", L"com9.log", P::DeviceName},
    {L"COM1 .log", L"COM1 .log", P::DeviceName},
    {L"LPT1", L"LPT1", P::DeviceName},
    {L"lpt9.txt", L"lpt9.txt", P::DeviceName},
    {L"COM\u00B9", L"COM\u00B9", P::DeviceName},
    {L"lpt\u00B3.txt", L"lpt\u00B3.txt", P::DeviceName},
    {L"CONIN$", L"CONIN$", P::DeviceName},
    {L"conout$.txt", L"conout$.txt", P::DeviceName},
    {L"x/../NUL", L"NUL", P::DeviceName},
    {L"..\\AUX", L"AUX", P::DeviceName},
    // Near misses of device names are ordinary files.
    {L"COM0", L"COM0", P::None},
    {L"COM10", L"COM10", P::None},
    {L"LPT", L"LPT", P::None},
    {L"CONSOLE.txt", L"CONSOLE.txt", P::None},
    {L"xcon", L"xcon", P::None},
    {L"nul_", L"nul_", P::None},
    {L"\uff23\uff2f\uff2e", L"\uff23\uff2f\uff2e", P::None},  // CON in full-width letters
    // Streams and characters that Windows refuses.
    {L"a.txt:evil", L"a.txt:evil", P::ForbiddenCharacter},
    {L"C:x.txt", L"C:x.txt", P::ForbiddenCharacter},
    {L"a.txt::$DATA", L"a.txt::$DATA", P::ForbiddenCharacter},
    {L"a<b", L"a<b", P::ForbiddenCharacter},
    {L"a>b", L"a>b", P::ForbiddenCharacter},
    {L"a\"b", L"a\"b", P::ForbiddenCharacter},
    {L"a|b", L"a|b", P::ForbiddenCharacter},
    {L"a?b", L"a?b", P::ForbiddenCharacter},
    {L"a*b", L"a*b", P::ForbiddenCharacter},
    {L"a\tb", L"a\tb", P::ForbiddenCharacter},
    {L"a\x1F", L"a\x1F", P::ForbiddenCharacter},
    // Names that Windows would silently change.
    {L"a.", L"a.", P::TrailingDotOrSpace},
    {L"a ", L"a ", P::TrailingDotOrSpace},
    {L"...", L"...", P::TrailingDotOrSpace},
    {L" ", L" ", P::TrailingDotOrSpace},
    {L"CON.", L"CON.", P::TrailingDotOrSpace},
};

TEST(StoredName, OnlyPlainFinalComponentsCanBeStored)
{
    for (const NameCase& c : kNameCases) {
        const StoredName stored = StoredNameFor(std::wstring(c.announced));
        EXPECT_EQ(stored.name, c.stored) << "case " << (&c - kNameCases);
        EXPECT_EQ(stored.problem, c.problem) << "case " << (&c - kNameCases);
    }
}

TEST(StoredName, EmbeddedNulIsAForbiddenCharacter)
{
    EXPECT_EQ(StoredNameFor(std::wstring(L"a\0b.txt", 7)).problem, P::ForbiddenCharacter);
}

TEST(StoredName, BytesThatSpellNoNameAreUndecodable)
{
    const StoredName stored = StoredNameFor(std::nullopt);
    EXPECT_EQ(stored.problem, P::Undecodable);
    EXPECT_TRUE(stored.name.empty());
}

TEST(StoredName, LengthIsCountedInUtf16UnitsOfTheFinalComponent)
{
    const std::wstring longest(MAX_STORED_NAME_LENGTH, L'\u6587');
    EXPECT_EQ(StoredNameFor(longest).problem, P::None);
    EXPECT_EQ(StoredNameFor(longest + L"x").problem, P::TooLong);
    // A long path before a short name does not count.
    EXPECT_EQ(StoredNameFor(std::wstring(1000, L'd') + L"\\short.txt").problem, P::None);
    // 128 emoji are 256 units (wide strings hold UTF-16 here, also where
    // wchar_t has 32 bits).
    std::wstring emoji;
    for (int i = 0; i < 128; ++i) emoji += L"\xD83D\xDE00";
    EXPECT_EQ(StoredNameFor(emoji).problem, P::TooLong);
}

TEST(NumberedName, NumberGoesBeforeTheExtensionAsWindowsNamesCopies)
{
    struct Case {
        const wchar_t* name;
        unsigned number;
        const wchar_t* numbered;
    } cases[] = {
        {L"\u62a5\u544a.txt", 2, L"\u62a5\u544a (2).txt"},  // 报告.txt
        {L"README", 3, L"README (3)"},
        {L"a.tar.gz", 2, L"a.tar (2).gz"},
        {L".profile", 2, L".profile (2)"},
        {L"x (2).txt", 2, L"x (2) (2).txt"},
        {L"a.b.", 10, L"a.b (10)."},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberedName(c.name, c.number), c.numbered);
}

}  // namespace
