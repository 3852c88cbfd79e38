#include "transfer/received_name.h"

#include <cstring>

#include "app/bare_name.h"

namespace {

// Code page 936 spells most Chinese characters as a lead byte followed by a
// trail byte, and a trail byte may be '|' (0x7C). Such a pair is one
// character and no forbidden one. The separators are not judged this way: the
// final component is cut at every '\\' and '/' byte, so none is left in it.
bool IsDoubleByteLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsDoubleByteTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

bool IsForbiddenInName(unsigned char c) { return c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr; }

bool HasForbiddenCharacter(const std::string& name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsDoubleByteLead(c) && i + 1 < name.size() && IsDoubleByteTrail(static_cast<unsigned char>(name[i + 1]))) {
            ++i;
            continue;
        }
        if (IsForbiddenInName(c)) return true;
    }
    return false;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(const std::string& text, const char* upper)
{
    if (text.size() != std::strlen(upper)) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (AsciiUpper(text[i]) != upper[i]) return false;
    return true;
}

// Windows opens a device instead of a file for these names, whatever
// extension follows them and whatever blanks stand before the extension.
bool IsDeviceName(const std::string& name)
{
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();

    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (EqualsIgnoringCase(base, device)) return true;

    if (base.size() != 4) return false;
    const std::string stem = base.substr(0, 3);
    if (!EqualsIgnoringCase(stem, "COM") && !EqualsIgnoringCase(stem, "LPT")) return false;
    const unsigned char number = static_cast<unsigned char>(base[3]);
    // Digits 1 to 9, and the superscripts 1, 2 and 3 of code page 1252,
    // which Windows counts as port numbers too.
    return (number >= '1' && number <= '9') || number == 0xB9 || number == 0xB2 || number == 0xB3;
}

}  // namespace

std::optional<std::string> ReceivedFileName(const std::string& announced)
{
    const std::string name = BareName(announced);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // Windows drops trailing dots and blanks, so "a." would become "a" and
    // ". ." nothing at all.
    if (name.back() == '.' || name.back() == ' ') return std::nullopt;
    if (HasForbiddenCharacter(name)) return std::nullopt;
    if (IsDeviceName(name)) return std::nullopt;
    return name;
}

std::string NumberedName(const std::string& name, unsigned number)
{
    // The extension starts at the last dot, unless that dot opens the name.
    // A dot byte is never the second byte of a double-byte character.
    const size_t dot = name.rfind('.');
    const size_t stemEnd = (dot == std::string::npos || dot == 0) ? name.size() : dot;
    return name.substr(0, stemEnd) + " (" + std::to_string(number) + ")" + name.substr(stemEnd);
}
