#include "app/gb18030.h"

#include <algorithm>
#include <cstdint>

#include "app/cp936_bytes.h"
#include "app/gb18030_tables.h"

namespace {

constexpr uint32_t SUPPLEMENTARY_FIRST_NUMBER = 189000;  // 90 30 81 30
constexpr char32_t FIRST_SUPPLEMENTARY = 0x10000;
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

bool IsDigitRange(unsigned char b) { return b >= 0x30 && b <= 0x39; }

// The entry one past the last range holds the total count of BMP numbers.
uint32_t BmpNumberCount() { return GB18030_BMP_RANGES[GB18030_BMP_RANGE_COUNT].firstNumber; }

// The range a BMP code point falls in by its place (it may lie beyond that
// range's end, in the gap of one- and two-byte forms before the next).
const Gb18030BmpRange* RangeAtOrBefore(char32_t codePoint)
{
    const Gb18030BmpRange* end = GB18030_BMP_RANGES + GB18030_BMP_RANGE_COUNT;
    // Finds the first range that starts after codePoint; the one before it is the range at or
    // before codePoint.
    const Gb18030BmpRange* next = std::upper_bound(GB18030_BMP_RANGES, end, codePoint,
        [](char32_t value, const Gb18030BmpRange& range) { return value < range.firstCodePoint; });
    // Null when codePoint lies below the first range's start.
    return next == GB18030_BMP_RANGES ? nullptr : next - 1;
}

const Gb18030BmpRange* RangeOfNumber(uint32_t number)
{
    const Gb18030BmpRange* end = GB18030_BMP_RANGES + GB18030_BMP_RANGE_COUNT;
    const Gb18030BmpRange* next = std::upper_bound(GB18030_BMP_RANGES, end, number,
        [](uint32_t value, const Gb18030BmpRange& range) { return value < range.firstNumber; });
    // Callers pass only numbers below BmpNumberCount, and the first range starts at number 0, so
    // next is never the first entry.
    return next - 1;  // number 0 starts the first range
}

std::optional<uint32_t> BmpNumberOf(char32_t codePoint)
{
    const Gb18030BmpRange* range = RangeAtOrBefore(codePoint);
    if (range == nullptr) return std::nullopt;
    const uint32_t offset = codePoint - range->firstCodePoint;
    // An offset at or past the range's size means codePoint falls in the gap that has one- or
    // two-byte forms. range + 1 always exists thanks to the extra entry.
    if (offset >= (range + 1)->firstNumber - range->firstNumber) return std::nullopt;
    return range->firstNumber + offset;
}

Gb18030FourBytes FourBytesOfNumber(uint32_t number)
{
    Gb18030FourBytes bytes{};
    // Example: 189000 gives 0x30 + 0, then 0x81 + 18900 % 126 = 0x81, then 0x30 + 150 % 10 = 0x30,
    // then 0x81 + 15 = 0x90. That is 90 30 81 30.
    bytes[3] = static_cast<unsigned char>(0x30 + number % 10);
    number /= 10;
    bytes[2] = static_cast<unsigned char>(0x81 + number % 126);
    number /= 126;
    bytes[1] = static_cast<unsigned char>(0x30 + number % 10);
    number /= 10;
    bytes[0] = static_cast<unsigned char>(0x81 + number);
    return bytes;
}

}  // namespace

bool StartsGb18030FourBytes(unsigned char b1, unsigned char b2) { return IsCp936LeadByte(b1) && IsDigitRange(b2); }

std::optional<Gb18030FourBytes> Gb18030FourByteForm(char32_t codePoint)
{
    if (codePoint >= FIRST_SUPPLEMENTARY && codePoint <= LAST_CODE_POINT)
        return FourBytesOfNumber(SUPPLEMENTARY_FIRST_NUMBER + (codePoint - FIRST_SUPPLEMENTARY));
    // What is left here is values past U+10FFFF.
    if (codePoint >= FIRST_SUPPLEMENTARY) return std::nullopt;
    const std::optional<uint32_t> number = BmpNumberOf(codePoint);
    if (!number) return std::nullopt;
    return FourBytesOfNumber(*number);
}

std::optional<char32_t> CodePointOfGb18030FourBytes(const Gb18030FourBytes& bytes)
{
    if (!IsCp936LeadByte(bytes[0]) || !IsDigitRange(bytes[1]) || !IsCp936LeadByte(bytes[2]) || !IsDigitRange(bytes[3]))
        return std::nullopt;
    const uint32_t number =
        (((bytes[0] - 0x81u) * 10 + (bytes[1] - 0x30u)) * 126 + (bytes[2] - 0x81u)) * 10 + (bytes[3] - 0x30u);
    if (number < BmpNumberCount()) {
        const Gb18030BmpRange* range = RangeOfNumber(number);
        return range->firstCodePoint + (number - range->firstNumber);
    }
    // Numbers between the BMP count and 189000 are assigned nothing.
    if (number < SUPPLEMENTARY_FIRST_NUMBER) return std::nullopt;
    const uint32_t offset = number - SUPPLEMENTARY_FIRST_NUMBER;
    // Keeps the result at or below U+10FFFF, so sequences up to FE 39 FE 39 give nothing.
    if (offset > LAST_CODE_POINT - FIRST_SUPPLEMENTARY) return std::nullopt;
    return FIRST_SUPPLEMENTARY + offset;
}

std::optional<char32_t> Cp936StandInFor(char32_t character)
{
    const Cp936StandIn* end = CP936_STAND_INS + CP936_STAND_IN_COUNT;
    const Cp936StandIn* found =
        std::find_if(CP936_STAND_INS, end, [&](const Cp936StandIn& pair) { return pair.character == character; });
    if (found == end) return std::nullopt;
    return found->standIn;
}

std::optional<char32_t> CharacterOfCp936StandIn(char32_t standIn)
{
    const Cp936StandIn* end = CP936_STAND_INS + CP936_STAND_IN_COUNT;
    const Cp936StandIn* found =
        std::find_if(CP936_STAND_INS, end, [&](const Cp936StandIn& pair) { return pair.standIn == standIn; });
    if (found == end) return std::nullopt;
    return found->character;
}
