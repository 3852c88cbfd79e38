/*
 * Converts file names between UTF-16 and their wire bytes, with code page 936 supplied by the
 * caller as a Cp936 pair of spell and read functions. On the way out, WireNameFromUtf16 rejects
 * unpaired surrogates, tries the whole name through 936, and otherwise encodes one code point at a
 * time, falling back to GB 18030 four-byte forms. On the way in, SplitWireName cuts the bytes into
 * 936 runs and four-byte pieces, and Utf16FromWireName reads each piece back. Both directions rest
 * on SpelledBy936's round-trip test, and reading refuses any spelling a sender would not make, so
 * each name has exactly one wire form.
 */
#include "app/wire_name_codec.h"

#include "app/cp936_bytes.h"
#include "app/gb18030.h"

namespace {

bool IsLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsTrailSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string StringOf(const Gb18030FourBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The 936 bytes of `text` when code page 936 spells it and reads those bytes
// back as `text`: only then does the receiver get the same text from them.
std::optional<std::string> SpelledBy936(const std::u16string& text, const Cp936& cp936)
{
    std::optional<std::string> bytes = cp936.spell(text);
    // Empty bytes count as a failure, so an empty text never passes; WireNameFromUtf16 handles
    // empty names before it gets here.
    if (!bytes || bytes->empty() || cp936.read(*bytes) != text) return std::nullopt;
    return bytes;
}

// The wire form of one character that code page 936 does not spell.
std::optional<std::string> FourByteWireForm(char32_t codePoint, const Cp936& cp936)
{
    if (const std::optional<Gb18030FourBytes> form = Gb18030FourByteForm(codePoint)) return StringOf(*form);
    // A character GB 18030 spells in two bytes that mean another one in 936:
    // its stand-in's four bytes, but only where 936 spells the stand-in, or
    // the stand-in would go the same way itself.
    const std::optional<char32_t> standIn = Cp936StandInFor(codePoint);
    if (!standIn || !SpelledBy936(Utf16OfCodePoint(*standIn), cp936)) return std::nullopt;
    return StringOf(*Gb18030FourByteForm(*standIn));
}

// The character a four-byte sequence carries on the wire, as its UTF-16.
std::optional<std::u16string> CharacterOfFourBytes(char32_t codePoint, const Cp936& cp936)
{
    const std::u16string text = Utf16OfCodePoint(codePoint);
    // A code point that 936 does not spell is taken as itself. One that 936 does spell would have
    // gone as its 936 bytes, so it is valid only as a code that CharacterOfCp936StandIn maps to
    // another character.
    if (!SpelledBy936(text, cp936)) return text;
    const std::optional<char32_t> character = CharacterOfCp936StandIn(codePoint);
    if (!character) return std::nullopt;
    const std::u16string characterText = Utf16OfCodePoint(*character);
    // If 936 spells the mapped character itself, a sender would have sent its 936 bytes, so this
    // four-byte form is refused to keep one spelling per name.
    if (SpelledBy936(characterText, cp936)) return std::nullopt;
    return characterText;
}

std::optional<std::u16string> TextOfRun(const std::string& run, const Cp936& cp936)
{
    const std::u16string text = cp936.read(run);
    // The reading must be non-empty, free of unpaired surrogates, and spell back to this exact
    // run. Otherwise two different byte runs could read as the same name.
    if (text.empty() || !CodePointsOfUtf16(text)) return std::nullopt;
    const std::optional<std::string> spelled = cp936.spell(text);
    if (!spelled || *spelled != run) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::u32string> CodePointsOfUtf16(const std::u16string& text)
{
    std::u32string codePoints;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsTrailSurrogate(unit)) return std::nullopt;
        if (!IsLeadSurrogate(unit)) {
            codePoints += unit;
            continue;
        }
        if (i + 1 == text.size() || !IsTrailSurrogate(text[i + 1])) return std::nullopt;
        // Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        codePoints += 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
        ++i;
    }
    return codePoints;
}

std::u16string Utf16OfCodePoint(char32_t codePoint)
{
    if (codePoint < 0x10000) return std::u16string(1, static_cast<char16_t>(codePoint));
    const char32_t offset = codePoint - 0x10000;
    // Example, the inverse of the decoding above: 0x1F600 has offset 0xF600, so 0xF600 >> 10 =
    // 0x3D gives 0xD83D and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
    return {static_cast<char16_t>(0xD800 + (offset >> 10)), static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

std::u16string WithUnpairedSurrogatesReplaced(std::u16string text, char16_t replacement)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // A valid pair is skipped as one unit. A lone lead, including one at the end, or a lone
        // trail is replaced.
        if (IsLeadSurrogate(text[i]) && i + 1 < text.size() && IsTrailSurrogate(text[i + 1])) {
            ++i;
        } else if (IsLeadSurrogate(text[i]) || IsTrailSurrogate(text[i])) {
            text[i] = replacement;
        }
    }
    return text;
}

std::optional<std::string> WireNameFromUtf16(const std::u16string& name, const Cp936& cp936)
{
    const std::optional<std::u32string> codePoints = CodePointsOfUtf16(name);
    if (!codePoints) return std::nullopt;
    // This runs after the surrogate check, so an empty name yields an empty string rather than
    // nothing.
    if (name.empty()) return std::string();
    // Nearly every name is all code page 936: one call for all of it.
    if (std::optional<std::string> whole = SpelledBy936(name, cp936)) return whole;
    std::string bytes;
    for (const char32_t codePoint : *codePoints) {
        // For each code point, 936 is tried first, then the four-byte form. A character with
        // neither fails the whole name.
        std::optional<std::string> form = SpelledBy936(Utf16OfCodePoint(codePoint), cp936);
        if (!form) form = FourByteWireForm(codePoint, cp936);
        if (!form) return std::nullopt;
        bytes += *form;
    }
    return bytes;
}

std::optional<std::u16string> Utf16FromWireName(const std::string& bytes, const Cp936& cp936)
{
    const std::optional<std::vector<WireNamePiece>> pieces = SplitWireName(bytes);
    if (!pieces) return std::nullopt;
    std::u16string name;
    for (const WireNamePiece& piece : *pieces) {
        // Pieces are told apart by an empty cp936Run; SplitWireName never pushes an empty run.
        const std::optional<std::u16string> text = piece.cp936Run.empty()
            ? CharacterOfFourBytes(piece.fourByteCodePoint, cp936)
            : TextOfRun(piece.cp936Run, cp936);
        if (!text) return std::nullopt;
        name += *text;
    }
    return name;
}

std::optional<std::vector<WireNamePiece>> SplitWireName(const std::string& bytes)
{
    std::vector<WireNamePiece> pieces;
    std::string run;
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = byteAt(i);
        if (!IsCp936LeadByte(b)) {
            run += bytes[i];
            ++i;
            continue;
        }
        // A lead byte as the last byte means a sequence was cut short.
        if (i + 1 == bytes.size()) return std::nullopt;
        if (IsCp936TrailByte(byteAt(i + 1))) {
            run.append(bytes, i, 2);
            i += 2;
            continue;
        }
        // Because i < size here, the subtraction cannot wrap; fewer than four bytes left means a
        // cut four-byte sequence.
        if (!StartsGb18030FourBytes(b, byteAt(i + 1)) || bytes.size() - i < 4) return std::nullopt;
        const Gb18030FourBytes four{b, byteAt(i + 1), byteAt(i + 2), byteAt(i + 3)};
        const std::optional<char32_t> codePoint = CodePointOfGb18030FourBytes(four);
        if (!codePoint) return std::nullopt;
        // The pending run is flushed first so pieces keep their byte order. Consecutive one- and
        // two-byte characters therefore merge into a single run.
        if (!run.empty()) pieces.push_back(WireNamePiece{run, 0});
        run.clear();
        pieces.push_back(WireNamePiece{std::string(), *codePoint});
        i += 4;
    }
    if (!run.empty()) pieces.push_back(WireNamePiece{run, 0});
    return pieces;
}
