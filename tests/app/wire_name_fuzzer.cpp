// Names on the wire from arbitrary bytes, with the small code page 936 of
// fake_cp936.h. The input is read twice:
//  - as wire bytes: whatever reads as a name must be written back as exactly
//    those bytes (the receiver takes only what a sender makes);
//  - as UTF-16 units: whatever is written must read back as the same units,
//    and only a name with an unpaired surrogate, or with a character whose
//    stand-in that code page lacks, may fail to be written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/gb18030.h"
#include "app/wire_name_codec.h"
#include "tests/app/fake_cp936.h"

namespace {

bool HasCharacterWithoutForm(const std::u32string& codePoints)
{
    for (const char32_t codePoint : codePoints) {
        if (FakeSpell(Utf16OfCodePoint(codePoint)) || Gb18030FourByteForm(codePoint)) continue;
        const std::optional<char32_t> standIn = Cp936StandInFor(codePoint);
        if (!standIn || !FakeSpell(Utf16OfCodePoint(*standIn))) return true;
    }
    return false;
}

}  // namespace

// Windows names are at most 255 UTF-16 units, 1020 bytes on the wire; longer
// inputs only make each run slower.
constexpr size_t LONGEST_INPUT = 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size = std::min(size, LONGEST_INPUT);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::u16string> name = Utf16FromWireName(bytes, FakeCp936())) {
        if (WireNameFromUtf16(*name, FakeCp936()) != bytes) __builtin_trap();
    }

    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    const std::optional<std::string> wire = WireNameFromUtf16(units, FakeCp936());
    if (wire) {
        if (Utf16FromWireName(*wire, FakeCp936()) != units) __builtin_trap();
    } else {
        const std::optional<std::u32string> codePoints = CodePointsOfUtf16(units);
        if (codePoints && !HasCharacterWithoutForm(*codePoints)) __builtin_trap();
    }
    return 0;
}
