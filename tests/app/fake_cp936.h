#pragma once
// A small code page 936 for the portable tests of names on the wire: ASCII,
// a few two-byte characters with their real codes, Windows' single bytes 0x80
// (U+20AC) and 0xFF (U+F8F5), and two private-use code points that stand in
// for characters GB 18030 puts at their codes (U+E863 at FE 9F for U+4DAE,
// U+E7C8 at A8 BF for U+01F9). It reads as Windows does without flags:
// anything it does not know becomes '?'.
#include <optional>
#include <string>

#include "app/wire_name_codec.h"

struct FakeCp936Entry {
    char16_t character;
    const char* bytes;
};

// Plain arrays, not a map: the fuzzer runs these for every character.
constexpr FakeCp936Entry FAKE_CP936_TABLE[] = {
    {u'\u4E2D', "\xD6\xD0"},  // 中
    {u'\u6587', "\xCE\xC4"},  // 文
    {u'\u62A5', "\xB1\xA8"},  // 报
    {u'\u544A', "\xB8\xE6"},  // 告
    {u'\u6DFA', "\x9C\x5C"},  // 淺: a trail byte that is '\\'
    {u'\u00E9', "\xA8\xA6"},  // é
    {u'\u20AC', "\x80"},
    {u'\uF8F5', "\xFF"},
    {u'\uE76C', "\xA2\xE3"},  // where GB 18030 has U+20AC
    {u'\uE863', "\xFE\x9F"},  // where GB 18030 has U+4DAE
    {u'\uE7C8', "\xA8\xBF"},  // where GB 18030 has U+01F9
};

inline std::optional<std::string> FakeSpell(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            bytes += static_cast<char>(unit);
            continue;
        }
        const FakeCp936Entry* found = nullptr;
        for (const FakeCp936Entry& entry : FAKE_CP936_TABLE)
            if (entry.character == unit) found = &entry;
        if (found == nullptr) return std::nullopt;
        bytes += found->bytes;
    }
    return bytes;
}

inline std::u16string FakeRead(const std::string& bytes)
{
    std::u16string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            text += static_cast<char16_t>(b);
            continue;
        }
        const bool lead = b >= 0x81 && b <= 0xFE && i + 1 < bytes.size();
        const std::string code = lead ? bytes.substr(i, 2) : bytes.substr(i, 1);
        char16_t character = u'?';
        for (const FakeCp936Entry& entry : FAKE_CP936_TABLE)
            if (code == entry.bytes) character = entry.character;
        text += character;
        if (lead) ++i;
    }
    return text;
}

inline const Cp936& FakeCp936()
{
    static const Cp936 cp936{FakeSpell, FakeRead};
    return cp936;
}
