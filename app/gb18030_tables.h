#pragma once
// The tables behind app/gb18030.h, generated from Python's codecs by
// app/gb18030_tables.py into app/gb18030_tables.cpp. No platform include.
#include <cstddef>
#include <cstdint>

// A run of BMP code points whose four-byte linear numbers go up one by one.
struct Gb18030BmpRange {
    uint32_t firstNumber;
    char32_t firstCodePoint;
};

// GB18030_BMP_RANGE_COUNT ranges in rising order (of both fields), then one
// entry more whose number is the count of BMP four-byte numbers: range i
// spans the numbers up to entry i + 1's first number.
extern const Gb18030BmpRange GB18030_BMP_RANGES[];
extern const size_t GB18030_BMP_RANGE_COUNT;

// A character that GB 18030 puts at a two-byte code where code page 936 keeps
// a private-use code point, and that code point (see app/gb18030.h).
struct Cp936StandIn {
    char32_t character;
    char32_t standIn;
};

extern const Cp936StandIn CP936_STAND_INS[];
extern const size_t CP936_STAND_IN_COUNT;
