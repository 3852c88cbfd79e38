// GB 18030's four-byte forms against Python's gb18030 codec over the whole of
// Unicode and over every four-byte sequence (tests/app/wire_name_expected.py
// writes what the codec says at build time).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/gb18030.h"

namespace {

// Unicode's highest code point; the loops below include it.
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

// A file that cannot be opened gives an empty vector, which the callers' size checks then reject.
std::vector<unsigned char> ReadExpected(const std::string& name)
{
    std::ifstream in(std::string(WIRE_NAME_EXPECTED_DIR) + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two zero-padded lower-case digits per byte, so {0x81, 0x30, 0x81, 0x30} reads "81308130".
std::string Hex(const Gb18030FourBytes& bytes)
{
    std::ostringstream out;
    out << std::hex;
    for (const unsigned char b : bytes) out << (b < 16 ? "0" : "") << int(b);
    return out.str();
}

// Reports the first few of many differences, then only counts them.
struct Differences {
    int count = 0;
    void Add(const std::string& what)
    {
        // The count keeps rising past ten, so the final check still shows the total.
        if (++count <= 10) ADD_FAILURE() << what;
    }
};

}  // namespace

TEST(Gb18030, EveryCodePointHasTheCodecsFourByteFormAndReadsBackFromIt)
{
    // Four bytes per code point, indexed by code point; a zero first byte means the codec gives it
    // no four-byte form.
    const std::vector<unsigned char> forms = ReadExpected("four_byte_forms.bin");
    // 0x110000 code points times 4 is 4456448 bytes.
    ASSERT_EQ(forms.size(), (LAST_CODE_POINT + 1) * 4u);
    Differences differences;
    int fourByteCodePoints = 0;
    for (char32_t codePoint = 0; codePoint <= LAST_CODE_POINT; ++codePoint) {
        const Gb18030FourBytes expected{forms[codePoint * 4], forms[codePoint * 4 + 1], forms[codePoint * 4 + 2],
                                        forms[codePoint * 4 + 3]};
        const std::optional<Gb18030FourBytes> form = Gb18030FourByteForm(codePoint);
        std::ostringstream what;
        what << "U+" << std::hex << uint32_t(codePoint) << ": ";
        if (expected[0] == 0) {
            if (form) differences.Add(what.str() + "has no four-byte form, got " + Hex(*form));
            continue;
        }
        ++fourByteCodePoints;
        // A wrong form skips the read-back check, so one fault is reported once.
        if (!form || *form != expected) {
            differences.Add(what.str() + "expected " + Hex(expected) + ", got " + (form ? Hex(*form) : "nothing"));
            continue;
        }
        // Each correct form must also decode to the same code point.
        if (CodePointOfGb18030FourBytes(*form) != codePoint) differences.Add(what.str() + "does not read back");
    }
    EXPECT_EQ(differences.count, 0);
    // All of planes 1-16 and the 39420 BMP code points without a shorter form.
    EXPECT_EQ(fourByteCodePoints, 0x100000 + 39420);
}

TEST(Gb18030, EveryFourByteSequenceReadsAsTheCodecReadsIt)
{
    const std::vector<unsigned char> readings = ReadExpected("four_byte_readings.bin");
    // 126 lead bytes (0x81 to 0xFE) and 10 digits (0x30 to 0x39) at two positions each give
    // 1587600 sequences, at 4 bytes each.
    ASSERT_EQ(readings.size(), 126u * 10 * 126 * 10 * 4);
    Differences differences;
    size_t index = 0;
    // The file's order: b1 varies slowest and b4 fastest, and index advances by 4 per sequence.
    for (int b1 = 0x81; b1 <= 0xFE; ++b1)
        for (int b2 = 0x30; b2 <= 0x39; ++b2)
            for (int b3 = 0x81; b3 <= 0xFE; ++b3)
                for (int b4 = 0x30; b4 <= 0x39; ++b4, index += 4) {
                    // Little-endian. The top byte is widened to uint32_t before the shift by 24,
                    // because a byte promoted to int could reach the sign bit.
                    const uint32_t expected = readings[index] | readings[index + 1] << 8 |
                        readings[index + 2] << 16 | uint32_t(readings[index + 3]) << 24;
                    const Gb18030FourBytes bytes{static_cast<unsigned char>(b1), static_cast<unsigned char>(b2),
                                                 static_cast<unsigned char>(b3), static_cast<unsigned char>(b4)};
                    const std::optional<char32_t> read = CodePointOfGb18030FourBytes(bytes);
                    // 0xFFFFFFFF marks a sequence the codec cannot read; such a sequence must give
                    // no code point.
                    const bool same = expected == 0xFFFFFFFF ? !read : read == char32_t(expected);
                    if (!same) {
                        std::ostringstream what;
                        what << Hex(bytes) << ": expected " << std::hex << expected << ", got "
                             << (read ? uint32_t(*read) : 0xFFFFFFFFu);
                        differences.Add(what.str());
                    }
                }
    EXPECT_EQ(differences.count, 0);
}

TEST(Gb18030, BytesOutsideTheirRangesAreNoSequence)
{
    // Each case puts one byte just outside its range. Lead bytes 0x80 and 0xFF bracket 0x81 to
    // 0xFE, and 0x2F and 0x3A bracket the digits.
    const Gb18030FourBytes cases[] = {
        {0x80, 0x30, 0x81, 0x30}, {0xFF, 0x30, 0x81, 0x30}, {0x81, 0x2F, 0x81, 0x30}, {0x81, 0x3A, 0x81, 0x30},
        {0x81, 0x30, 0x80, 0x30}, {0x81, 0x30, 0xFF, 0x30}, {0x81, 0x30, 0x81, 0x2F}, {0x81, 0x30, 0x81, 0x3A},
        {0x00, 0x00, 0x00, 0x00},
    };
    for (const Gb18030FourBytes& bytes : cases) EXPECT_FALSE(CodePointOfGb18030FourBytes(bytes)) << Hex(bytes);

    // Ends of the assigned numbers: the BMP's last, the gap, U+10000, U+10FFFF, past it.
    EXPECT_EQ(CodePointOfGb18030FourBytes({0x81, 0x30, 0x81, 0x30}), char32_t(0x80));
    EXPECT_EQ(CodePointOfGb18030FourBytes({0x84, 0x31, 0xA4, 0x39}), char32_t(0xFFFF));
    EXPECT_FALSE(CodePointOfGb18030FourBytes({0x84, 0x31, 0xA5, 0x30}));
    EXPECT_FALSE(CodePointOfGb18030FourBytes({0x8F, 0x39, 0xFE, 0x39}));
    // The first plane-1 sequence begins again at 90 30 81 30.
    EXPECT_EQ(CodePointOfGb18030FourBytes({0x90, 0x30, 0x81, 0x30}), char32_t(0x10000));
    EXPECT_EQ(CodePointOfGb18030FourBytes({0xE3, 0x32, 0x9A, 0x35}), char32_t(0x10FFFF));
    // The sequence after U+10FFFF's, and the highest sequence of all, read as nothing.
    EXPECT_FALSE(CodePointOfGb18030FourBytes({0xE3, 0x32, 0x9A, 0x36}));
    EXPECT_FALSE(CodePointOfGb18030FourBytes({0xFE, 0x39, 0xFE, 0x39}));
    // Values past U+10FFFF have no form, up to the largest 32-bit value.
    EXPECT_FALSE(Gb18030FourByteForm(0x110000));
    EXPECT_FALSE(Gb18030FourByteForm(0xFFFFFFFF));
}

TEST(Gb18030, StandInsPairCharactersWithoutFourByteFormsWithPrivateUseCodePointsThatHaveOne)
{
    // Known pairs: the euro's, the first pinyin letter's, the last one.
    EXPECT_EQ(Cp936StandInFor(0x20AC), char32_t(0xE76C));
    EXPECT_EQ(Cp936StandInFor(0x01F9), char32_t(0xE7C8));
    EXPECT_EQ(Cp936StandInFor(0x4DAE), char32_t(0xE863));
    EXPECT_EQ(CharacterOfCp936StandIn(0xE863), char32_t(0x4DAE));
    EXPECT_FALSE(Cp936StandInFor(0xE863));
    EXPECT_FALSE(CharacterOfCp936StandIn(0x4DAE));
    EXPECT_FALSE(Cp936StandInFor(0x1E3F));  // GB 18030-2005's own trade: a four-byte form of its own

    std::set<char32_t> standIns;
    int pairs = 0;
    // The scan covers only the BMP.
    for (char32_t character = 0; character < 0x10000; ++character) {
        const std::optional<char32_t> standIn = Cp936StandInFor(character);
        if (!standIn) continue;
        ++pairs;
        EXPECT_TRUE(standIns.insert(*standIn).second) << std::hex << uint32_t(*standIn);
        EXPECT_TRUE(*standIn >= 0xE766 && *standIn <= 0xE864) << std::hex << uint32_t(*standIn);
        EXPECT_EQ(CharacterOfCp936StandIn(*standIn), character);
        EXPECT_FALSE(Gb18030FourByteForm(character)) << std::hex << uint32_t(character);
        EXPECT_TRUE(Gb18030FourByteForm(*standIn)) << std::hex << uint32_t(*standIn);
    }
    EXPECT_EQ(pairs, 81);
}

TEST(Gb18030, FourByteSequencesStartWithALeadByteAndADigit)
{
    EXPECT_TRUE(StartsGb18030FourBytes(0x81, 0x30));
    EXPECT_TRUE(StartsGb18030FourBytes(0xFE, 0x39));
    EXPECT_FALSE(StartsGb18030FourBytes(0x80, 0x30));
    EXPECT_FALSE(StartsGb18030FourBytes(0xFF, 0x30));
    // 0x40 is no digit; below, 0x31 is no lead byte.
    EXPECT_FALSE(StartsGb18030FourBytes(0x81, 0x40));
    EXPECT_FALSE(StartsGb18030FourBytes(0x81, 0x2F));
    EXPECT_FALSE(StartsGb18030FourBytes(0x31, 0x30));
}
