#pragma once
// GB 18030's four-byte forms: the part of the national standard that carries
// every character code page 936 has no bytes for. No platform include.
//
// A four-byte sequence is b1 b2 b3 b4 with b1 and b3 in 0x81-0xFE and b2 and
// b4 in 0x30-0x39; read as digits of mixed base it is a linear number from 0
// (81 30 81 30). Numbers 0 to 39419 stand for the BMP code points that have no
// one- or two-byte form, in code point order (the standard's table of ranges,
// app/gb18030_tables.cpp); numbers from 189000 (90 30 81 30) stand for
// U+10000 onwards, one after the other up to U+10FFFF (E3 32 9A 35). GB 18030
// assigns nothing to the numbers in between and beyond.
#include <array>
#include <optional>

using Gb18030FourBytes = std::array<unsigned char, 4>;

// Whether b1 b2 (the first two bytes of a name's next character) start a
// four-byte sequence: b2 is a digit after a lead byte. No one- or two-byte
// character of code page 936 starts so.
bool StartsGb18030FourBytes(unsigned char b1, unsigned char b2);

// The four-byte form of `codePoint`: every code point from U+10000 to
// U+10FFFF, and those of the BMP that GB 18030 gives no one- or two-byte form.
// Nothing for every other value (surrogates and values past U+10FFFF too).
std::optional<Gb18030FourBytes> Gb18030FourByteForm(char32_t codePoint);

// The code point that a four-byte sequence stands for; nothing when a byte is
// outside its range or GB 18030 assigns the sequence nothing.
std::optional<char32_t> CodePointOfGb18030FourBytes(const Gb18030FourBytes& bytes);

// Where GB 18030 and code page 936 put different characters at one two-byte
// code. Code page 936 keeps the private-use code point that GBK gave 81 such
// codes (U+E76C at A2 E3, U+E815 at FE 50, ...), while GB 18030 gives the code
// to the character since added to Unicode (U+20AC at A2 E3, U+2E81 at FE 50,
// ...) and moves the private-use code point to a four-byte form. On the wire
// the code page 936 bytes keep their 936 meaning, so such a character, when
// code page 936 cannot spell it, travels in the four-byte form of the
// private-use code point that stands in for it: the two trade places, as
// GB 18030-2005 itself did for U+1E3F and U+E7C7.

// The private-use code point that stands in for `character`, or nothing when
// `character` is none of those 81.
std::optional<char32_t> Cp936StandInFor(char32_t character);

// The character that the private-use code point `standIn` stands in for, or
// nothing when `standIn` is none of those 81.
std::optional<char32_t> CharacterOfCp936StandIn(char32_t standIn);
