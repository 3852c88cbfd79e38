// The rules of names on the wire, with a small code page 936 (fake_cp936.h);
// tests/app/wire_name_win_test.cpp runs them with Windows' own under Wine.
#include <gtest/gtest.h>

#include "app/wire_name_codec.h"
#include "tests/app/fake_cp936.h"
#include "tests/app/hex_text.h"

namespace {

std::optional<std::string> Encode(const std::u16string& name) { return WireNameFromUtf16(name, FakeCp936()); }
std::optional<std::u16string> Decode(const std::string& bytes) { return Utf16FromWireName(bytes, FakeCp936()); }

}  // namespace

TEST(WireNameCodec, NamesGoAs936BytesAndFourByteFormsAndReadBack)
{
    // (name, wire bytes); the four-byte forms are those of Python's gb18030 codec.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"", ""},
        {u"a.txt", "a.txt"},
        {u"\u4E2D\u6587.txt", "\xD6\xD0\xCE\xC4.txt"},                  // 中文.txt: 936 as today
        {u"caf\u00E9", "caf\xA8\xA6"},                                  // é is in 936
        {u"\u20AC\uF8F5", "\x80\xFF"},                                  // Windows' single bytes
        {u"\uE76C", "\xA2\xE3"},                                        // 936's private use at GB 18030's euro
        {u"\uBCF4\uACE0\uC11C.txt", "\x83\x31\x89\x35\x82\x37\xE5\x39\x83\x31\xF3\x39.txt"},  // 보고서
        {u"Se\u00F1or.pdf", "Se\x81\x30\x8A\x39or.pdf"},              // ñ
        {u"na\u00EFve.txt", "na\x81\x30\x8A\x37ve.txt"},              // ï
        {u"\U0001F600", "\x94\x39\xFC\x36"},                            // emoji, a surrogate pair
        {u"\U00020000.doc", "\x95\x32\x82\x36.doc"},                    // CJK Extension B
        {u"\U0010FFFF", "\xE3\x32\x9A\x35"},                            // the last code point
        {u"\u0080", "\x81\x30\x81\x30"},                                // the first four-byte form
        // 䶮 and ǹ: GB 18030 puts them at FE 9F and A8 BF, where 936 keeps
        // U+E863 and U+E7C8; they go as those code points' four-byte forms.
        {u"\u4DAE", "\x83\x36\xCF\x39"},
        {u"\u01F9", "\x83\x36\xC8\x30"},
        {u"\u62A5\u544A \uBCF4 \U0001F600\u4DAE\u20AC\u00E9.txt",
         "\xB1\xA8\xB8\xE6 \x83\x31\x89\x35 \x94\x39\xFC\x36\x83\x36\xCF\x39\x80\xA8\xA6.txt"},
        {u"\u6DFA\\\u4E2D", "\x9C\x5C\\\xD6\xD0"},                       // a trail byte 0x5C, then a real '\\'
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.first), c.second) << Hex(c.second);
        EXPECT_EQ(Decode(c.second), c.first) << Hex(c.second);
    }
}

TEST(WireNameCodec, NamesWithoutACharacterFormAreRefused)
{
    const std::u16string cases[] = {
        std::u16string(1, 0xD800) + u"a",  // lead surrogate before a plain unit
        u"a" + std::u16string(1, 0xDC00),  // trail surrogate alone
        u"a" + std::u16string(1, 0xD83D),  // lead surrogate at the end
        std::u16string{0xDE00, 0xD83D},    // a pair the wrong way round
        u"\u2E81",  // GB 18030 has it at FE 50, and this code page 936 has no U+E815 there
    };
    for (const std::u16string& name : cases) EXPECT_FALSE(Encode(name)) << Hex(std::string(name.begin(), name.end()));
}

TEST(WireNameCodec, BytesNoSenderMakesAreRefused)
{
    const std::pair<const char*, std::string> cases[] = {
        {"lead byte at the end", "a\xD6"},
        {"lead byte alone", "\x81"},
        {"four bytes cut after two", std::string("\x81\x30", 2)},
        {"four bytes cut after three", "x\x81\x30\x81"},
        {"lead byte before 0x7F", "\x81\x7F"},
        {"lead byte before 0xFF", "\x81\xFF"},
        {"lead byte before a blank", "\x81 .txt"},
        {"third byte out of range", "\x81\x30\x80\x30"},
        {"fourth byte out of range", "\x81\x30\x81\x3A"},
        {"number in the gap after the BMP", "\x84\x31\xA5\x30"},
        {"number in the gap before U+10000", "\x8F\x39\xFE\x39"},
        {"number past U+10FFFF", "\xE3\x32\x9A\x36"},
        {"the last sequence", "\xFE\x39\xFE\x39"},
        {"two bytes 936 reads as another text", "\xA1\xA1"},
        // Four-byte forms of characters that 936 spells: a sender sends the 936 bytes.
        {"U+F8F5 in four bytes", "\x83\x39\xFE\x30"},
        {"U+E76C in four bytes, whose character (U+20AC) 936 spells too", "\x83\x36\xC7\x39"},
    };
    for (const auto& c : cases) EXPECT_FALSE(Decode(c.second)) << c.first;
}

TEST(WireNameCodec, AFourByteFormOfAPrivateUseCodePoint936DoesNotSpellReadsAsItself)
{
    // U+E815 stands in for U+2E81 only where 936 spells it at FE 50.
    EXPECT_EQ(Decode("\x83\x36\xC9\x34"), u"\uE815");
    EXPECT_EQ(Encode(u"\uE815"), "\x83\x36\xC9\x34");
}

TEST(WireNameCodec, SplittingKeepsRunsWholeAndTakesFourByteSequencesApart)
{
    const auto pieces = SplitWireName("ab\xD6\xD0\x81\x30\x81\x30\x80\xFF\x95\x32\x82\x36");
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->size(), 4u);
    EXPECT_EQ((*pieces)[0].cp936Run, "ab\xD6\xD0");
    EXPECT_EQ((*pieces)[1].cp936Run, "");
    EXPECT_EQ((*pieces)[1].fourByteCodePoint, char32_t(0x80));
    EXPECT_EQ((*pieces)[2].cp936Run, "\x80\xFF");
    EXPECT_EQ((*pieces)[3].fourByteCodePoint, char32_t(0x20000));
    EXPECT_TRUE(SplitWireName("")->empty());
}

TEST(WireNameCodec, UnpairedSurrogatesAreReplacedAndPairsKept)
{
    const std::u16string name{u'a', 0xD800, u'b', 0xD83D, 0xDE00, 0xDC00, 0xD83D};
    EXPECT_EQ(WithUnpairedSurrogatesReplaced(name, u'?'), (std::u16string{u'a', u'?', u'b', 0xD83D, 0xDE00, u'?', u'?'}));
    EXPECT_EQ(CodePointsOfUtf16(u"a\U0001F600"), std::u32string(U"a\U0001F600"));
    EXPECT_FALSE(CodePointsOfUtf16(name));
}
