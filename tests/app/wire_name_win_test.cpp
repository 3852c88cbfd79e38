// Names on the wire with Windows' own code page 936, under Wine, judged by
// Python's gb18030 codec (tests/app/wire_name_expected.py writes what it says
// at build time) and by what the program sent before: WideCharToMultiByte and
// MultiByteToWideChar of code page 936 with no flags, as copies that know
// only code page 936 (the first release) convert names.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/wire_name.h"
#include "tests/app/hex_text.h"

namespace {

constexpr UINT CODE_PAGE_936 = 936;
// The forms file has one record for each value from 0 up to this one.
constexpr unsigned LAST_CODE_POINT = 0x10FFFF;

// WIRE_NAME_EXPECTED_DIR comes from the build; names are joined to it with '/'.
std::string ExpectedPath(const char* name) { return std::string(WIRE_NAME_EXPECTED_DIR) + "/" + name; }

// Reads the whole file as raw bytes; a missing file gives an empty vector, which the size check of
// the first test catches.
std::vector<unsigned char> ReadExpected(const char* name)
{
    std::ifstream in(ExpectedPath(name), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each pair of hex digits becomes one byte, e.g. "d6d0" gives D6 D0; an odd last digit is ignored.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Each UTF-16 unit goes out in hex without padding and a space after it, e.g. U+4E2D then 'A' as
// "4e2d 41 ".
std::string HexOf(const std::wstring& text)
{
    std::ostringstream out;
    out << std::hex;
    for (const wchar_t unit : text) out << static_cast<unsigned>(unit) << ' ';
    return out.str();
}

// Values under 0x10000 become one unit, surrogates included. Above that it is a pair, e.g.
// U+1F600: offset 0xF600, 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
std::wstring WideOfCodePoint(unsigned codePoint)
{
    if (codePoint < 0x10000) return std::wstring(1, static_cast<wchar_t>(codePoint));
    const unsigned offset = codePoint - 0x10000;
    return {static_cast<wchar_t>(0xD800 + (offset >> 10)), static_cast<wchar_t>(0xDC00 + (offset & 0x3FF))};
}

// The bytes the program sent before for a name: code page 936 with no flags.
std::string Today936(const std::wstring& name)
{
    // Sizes first, then fills. With no flags, characters 936 lacks become default characters or
    // look-alikes, as in what the program sent before.
    const int length = WideCharToMultiByte(CODE_PAGE_936, 0, name.data(), static_cast<int>(name.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CODE_PAGE_936, 0, name.data(), static_cast<int>(name.size()), &bytes[0], length, nullptr,
                        nullptr);
    return bytes;
}

// Whether code page 936 spells `name` without default characters or best-fit look-alikes.
bool Spelled936(const std::wstring& name)
{
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(CODE_PAGE_936, WC_NO_BEST_FIT_CHARS, name.data(),
                                           static_cast<int>(name.size()), nullptr, 0, nullptr, &usedDefault);
    // A length of 0 means failure or an empty name, so an empty name counts as not spelled.
    return length > 0 && !usedDefault;
}

// The name the program read before from bytes: code page 936, with no flags
// or refusing invalid sequences.
std::wstring Read936(const std::string& bytes, DWORD flags)
{
    // With MB_ERR_INVALID_CHARS an invalid sequence makes the call return 0, so an empty result
    // stands for refusal; empty input also gives empty.
    const int length = MultiByteToWideChar(CODE_PAGE_936, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring name(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CODE_PAGE_936, flags, bytes.data(), static_cast<int>(bytes.size()), &name[0], length);
    return name;
}

// Reports the first few of many differences, then only counts them.
struct Differences {
    int count = 0;
    void Add(const std::string& what)
    {
        // count keeps rising past ten, so the final check shows the full total.
        if (++count <= 10) ADD_FAILURE() << what;
    }
};

}  // namespace

TEST(WireName, EveryCodePointGoesAsExpectedAndReadsBack)
{
    // Five bytes per code point: a length byte, 0 for a surrogate, then up to four wire bytes.
    const std::vector<unsigned char> forms = ReadExpected("cp936_wire_forms.bin");
    // Checked before any record is indexed, so a short or missing file cannot be read past its
    // end.
    ASSERT_EQ(forms.size(), (LAST_CODE_POINT + 1) * 5u);
    Differences differences;
    int spelled = 0;
    for (unsigned codePoint = 0; codePoint <= LAST_CODE_POINT; ++codePoint) {
        const unsigned char* record = &forms[codePoint * 5];
        if (record[0] == 0) continue;  // a surrogate
        // Only the first record[0] of the four byte slots hold the form.
        const std::string expected(reinterpret_cast<const char*>(record + 1), record[0]);
        const std::wstring name = WideOfCodePoint(codePoint);
        char what[32];
        std::snprintf(what, sizeof what, "U+%04X: ", codePoint);
        // Where Windows' own 936 spells the character, the expected form must be exactly those
        // bytes, so old and new senders agree.
        if (Spelled936(name)) {
            ++spelled;
            if (Today936(name) != expected) differences.Add(what + std::string("936 spells it ") + Hex(Today936(name)));
        }
        const std::optional<std::string> wire = ExactWireNameFromWide(name);
        if (wire != expected) {
            differences.Add(what + std::string("expected ") + Hex(expected) + ", got " + (wire ? Hex(*wire) : "nothing"));
            // A name that was written wrongly is not also checked for reading back, so it counts
            // once.
            continue;
        }
        if (WideFromWireName(expected) != name) differences.Add(what + std::string("does not read back"));
    }
    EXPECT_EQ(differences.count, 0);
    // Printed for information; nothing checks it.
    std::printf("code points that code page 936 spells: %d\n", spelled);
}

TEST(WireName, MixedNamesGoAsTheCodecSaysBothWays)
{
    std::ifstream in(ExpectedPath("mixed_names.txt"));
    std::string nameHex, wireHex;
    int names = 0;
    Differences differences;
    // Each entry is two hex tokens: the name as little-endian UTF-16 units, then its wire bytes.
    while (in >> nameHex >> wireHex) {
        ++names;
        const std::string units = FromHex(nameHex);
        std::wstring name;
        // Low byte first, so "2d4e" gives U+4E2D.
        for (size_t i = 0; i + 1 < units.size(); i += 2)
            name += static_cast<wchar_t>(static_cast<unsigned char>(units[i]) | static_cast<unsigned char>(units[i + 1]) << 8);
        const std::string expected = FromHex(wireHex);
        if (ExactWireNameFromWide(name) != expected) differences.Add("writing " + nameHex);
        if (WideFromWireName(expected) != name) differences.Add("reading " + wireHex);
    }
    // Fewer than 3000 names means the file was cut short.
    EXPECT_EQ(names, 3000);
    EXPECT_EQ(differences.count, 0);
}

TEST(WireName, EveryName936SpellsGoesAsBeforeByteForByte)
{
    std::vector<wchar_t> spellable;
    // Every BMP unit except NUL and surrogates that 936 spells alone.
    for (unsigned unit = 1; unit < 0x10000; ++unit)
        if ((unit < 0xD800 || unit > 0xDFFF) && Spelled936(std::wstring(1, static_cast<wchar_t>(unit))))
            spellable.push_back(static_cast<wchar_t>(unit));
    // A fixed seed draws the same names each run.
    std::mt19937 random(936);
    Differences differences;
    for (int i = 0; i < 20000; ++i) {
        std::wstring name;
        // Names are 1 to 60 units long.
        const size_t length = 1 + random() % 60;
        for (size_t j = 0; j < length; ++j) name += spellable[random() % spellable.size()];
        const std::string before = Today936(name);
        // Both the exact and the lenient writer must give the old bytes.
        if (ExactWireNameFromWide(name) != before || WireNameFromWide(name) != before)
            differences.Add("writing " + HexOf(name));
        // Reading is compared with Windows' reading with no flags.
        if (WideFromWireName(before) != Read936(before, 0)) differences.Add("reading " + Hex(before));
    }
    EXPECT_EQ(differences.count, 0);
}

TEST(WireName, EveryOneAndTwoByteSequenceReadsAsBefore)
{
    Differences differences;
    for (unsigned b1 = 0; b1 < 0x100; ++b1) {
        // Each lead byte 0x81 to 0xFE is tried with all 256 second bytes and every other byte
        // alone: 126 × 256 + 130 = 32386 sequences.
        const bool lead = b1 >= 0x81 && b1 <= 0xFE;
        for (unsigned b2 = 0; b2 < (lead ? 0x100u : 1u); ++b2) {
            std::string bytes(1, static_cast<char>(b1));
            if (lead) bytes += static_cast<char>(b2);
            const std::wstring before = Read936(bytes, MB_ERR_INVALID_CHARS);
            const std::optional<std::wstring> read = WideFromWireName(bytes);
            // Only sequences Windows accepts strictly must read the same way.
            if (!before.empty() && read != before) differences.Add("valid " + Hex(bytes) + " reads otherwise");
            // 0xFF: refused with MB_ERR_INVALID_CHARS, read as U+F8F5 without.
            if (before.empty() && bytes != "\xFF" && read) differences.Add("invalid " + Hex(bytes) + " read");
        }
    }
    EXPECT_EQ(differences.count, 0);
    // Single bytes FF and 80 read as U+F8F5 and U+20AC.
    EXPECT_EQ(WideFromWireName("\xFF"), std::wstring(L"\xF8F5"));
    EXPECT_EQ(WideFromWireName("\x80"), std::wstring(L"\x20AC"));
}

TEST(WireName, BytesNoSenderMakesAreRefused)
{
    const std::pair<const char*, std::string> cases[] = {
        {"lead byte at the end", "a\xD6"},
        {"four bytes cut after two", std::string("x\x81\x30", 3)},
        {"four bytes cut after three", "x\x81\x30\x81"},
        {"lead byte before 0x7F", "\x81\x7F.txt"},
        {"a byte out of range", "\x81\x30\x81\x3A"},
        {"number in the gap after the BMP", "\x84\x31\xA5\x30"},
        {"number past U+10FFFF", "\xE3\x32\x9A\x36"},
        {"U+F8F5 (in 936 as FF) in four bytes", "\x83\x39\xFE\x30"},
        {"U+E76C (in 936 as A2 E3) in four bytes", "\x83\x36\xC7\x39"},
        {"a two-byte character takes the first byte of four, the rest is cut", "\xD6\x81\x30\x81\x30"},
    };
    // Each must be refused.
    for (const auto& c : cases) EXPECT_FALSE(WideFromWireName(c.second)) << c.first;
}

TEST(WireName, UnpairedSurrogatesHaveNoExactFormAndGoAsQuestionMarks)
{
    // 'a', a lone lead surrogate, 中, then a lone trail surrogate.
    const std::wstring lone = std::wstring(L"a") + wchar_t(0xD800) + L"\u4E2D" + wchar_t(0xDC00);
    EXPECT_FALSE(ExactWireNameFromWide(lone));
    // Each lone surrogate becomes '?' while 中 keeps its 936 bytes D6 D0.
    EXPECT_EQ(WireNameFromWide(lone), "a?\xD6\xD0?");
    EXPECT_EQ(WireNameFromWide(L"\U0001F600"), "\x94\x39\xFC\x36");
    EXPECT_EQ(WireNameFromWide(L""), "");
    EXPECT_EQ(WideFromWireName(""), std::wstring());
}

// Figures only: how long one name takes each way.
TEST(WireName, TimePerName)
{
    const std::wstring names[] = {
        L"\u62A5\u544A 2024-05 \u7B2C\u4E09\u7248.docx",                          // all code page 936
        L"\uBCF4\uACE0\uC11C \uCD5C\uC885 \uBC84\uC804.txt",                       // Hangul
        L"\u62A5\u544A \U0001F600 \U00020000 Se\u00F1or \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC.pdf",  // mixed
    };
    // Each name is written and read this many times; the averages are printed, not checked.
    constexpr int ROUNDS = 20000;
    for (const std::wstring& name : names) {
        const std::string wire = WireNameFromWide(name);
        const auto start = std::chrono::steady_clock::now();
        // Comparing the size each round fails the run if the output changes while it is timed.
        for (int i = 0; i < ROUNDS; ++i) ASSERT_EQ(WireNameFromWide(name).size(), wire.size());
        const auto middle = std::chrono::steady_clock::now();
        for (int i = 0; i < ROUNDS; ++i) ASSERT_TRUE(WideFromWireName(wire));
        const auto end = std::chrono::steady_clock::now();
        // Average microseconds per call: total time divided by ROUNDS.
        const double writeUs = std::chrono::duration<double, std::micro>(middle - start).count() / ROUNDS;
        const double readUs = std::chrono::duration<double, std::micro>(end - middle).count() / ROUNDS;
        std::printf("%zu characters, %zu wire bytes: %.2f us to write, %.2f us to read\n", name.size(), wire.size(),
                    writeUs, readUs);
    }
}
