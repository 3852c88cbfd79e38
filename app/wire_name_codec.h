#pragma once
// Names on the wire: the rules of app/wire_name.h with code page 936 given by
// the caller (the platform's own, or a stand-in in tests). No platform include.
//
// A character that code page 936 spells goes as its 936 bytes; any other
// character goes in its GB 18030 four-byte form (app/gb18030.h), or, for the
// 81 characters whose GB 18030 two-byte code code page 936 gives a private-use
// code point, in that code point's four-byte form. Reading is the exact
// inverse: the receiver takes precisely the byte strings a sender makes, so
// every name has one spelling on the wire and reads back to itself.
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Code page 936 as the caller has it. Spelling gives the 936 bytes of a text,
// nothing when 936 cannot spell all of it (no best-fit look-alikes). Reading
// gives the text of 936 bytes as the system reads them (without refusing
// anything: the codec checks a reading by spelling it again).
using Cp936Spelling = std::function<std::optional<std::string>(const std::u16string& text)>;
using Cp936Reading = std::function<std::u16string(const std::string& bytes)>;

struct Cp936 {
    Cp936Spelling spell;
    Cp936Reading read;
};

// The wire bytes of a UTF-16 name; nothing when it holds an unpaired
// surrogate (no character, so no form on the wire). Empty for an empty name.
std::optional<std::string> WireNameFromUtf16(const std::u16string& name, const Cp936& cp936);

// The UTF-16 name that wire bytes spell; nothing when they are no name a
// sender makes: a sequence cut short, a lead byte before a byte that neither
// trails it nor starts a four-byte sequence, one- and two-byte runs that code
// page 936 does not read and spell back to the same bytes, a four-byte
// sequence GB 18030 assigns nothing, or one for a character that code page
// 936 spells (a sender sends the 936 bytes; only the 81 stand-ins are read,
// as the characters they stand in for).
std::optional<std::u16string> Utf16FromWireName(const std::string& bytes, const Cp936& cp936);

// One piece of a name on the wire: a run of one- and two-byte characters,
// left to code page 936, or one four-byte sequence, read as GB 18030.
struct WireNamePiece {
    std::string cp936Run;        // empty for a four-byte sequence
    char32_t fourByteCodePoint;  // its code point; 0 for a run
};

// The pieces of wire bytes in order, runs as long as they go; nothing when the
// bytes break the structure: a lead byte (0x81-0xFE) at the end or before a
// byte that neither trails it (0x40-0x7E, 0x80-0xFE) nor starts a four-byte
// sequence (0x30-0x39), a four-byte sequence cut or out of its byte ranges, or
// one that GB 18030 assigns nothing. The single bytes 0x80 and 0xFF go to code
// page 936 within a run, which reads them (U+20AC and U+F8F5 on Windows).
std::optional<std::vector<WireNamePiece>> SplitWireName(const std::string& bytes);

// The code points of UTF-16 text; nothing when it holds an unpaired surrogate.
std::optional<std::u32string> CodePointsOfUtf16(const std::u16string& text);

// UTF-16 of one code point (a surrogate pair above U+FFFF).
std::u16string Utf16OfCodePoint(char32_t codePoint);

// `text` with each unpaired surrogate replaced by `replacement`.
std::u16string WithUnpairedSurrogatesReplaced(std::u16string text, char16_t replacement);
