/*
 * Sorts the text of the target box into empty, address, name or malformed, using plain character
 * and string checks only. ReadTypedTarget trims the blanks, narrows full-width forms, tries the
 * strict dotted address, rejects anything still numeric-looking and only then applies the name
 * rules. The address test must come before the name test: a text of digits and dots would pass the
 * name rules, since digits are name characters.
 */
#include "discovery/target_text.h"

#include <vector>

#include "app/ipv4_address.h"
#include "discovery/beacon.h"

namespace {

constexpr wchar_t FULLWIDTH_FIRST = 0xFF01;  // '！', the full-width form of '!'
constexpr wchar_t FULLWIDTH_LAST = 0xFF5E;   // '～'
// The distance between a full-width form and its ASCII form. For example, '１' (0xFF11) minus
// 0xFEE0 gives 0x31, which is '1'.
constexpr wchar_t FULLWIDTH_OFFSET = FULLWIDTH_FIRST - L'!';
constexpr wchar_t IDEOGRAPHIC_FULL_STOP = 0x3002;           // '。'
constexpr wchar_t HALFWIDTH_IDEOGRAPHIC_FULL_STOP = 0xFF61;  // '｡'

bool IsBlank(wchar_t c)
{
    // ASCII space and tab, plus a set of Unicode space-like and zero-width code points. Such
    // blanks pasted or typed around the text are trimmed, and inside the text they make a name
    // malformed.
    return c == L' ' || c == L'\t' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// C0 controls, DEL and the C1 range 0x80 to 0x9F.
bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

bool IsHexDigit(wchar_t c) { return IsAsciiDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// The ASCII character that a full-width form stands for; others unchanged.
wchar_t Narrowed(wchar_t c)
{
    if (c == IDEOGRAPHIC_FULL_STOP || c == HALFWIDTH_IDEOGRAPHIC_FULL_STOP) return L'.';
    if (c >= FULLWIDTH_FIRST && c <= FULLWIDTH_LAST) {
        const wchar_t ascii = static_cast<wchar_t>(c - FULLWIDTH_OFFSET);
        // Only digits, letters, '.', '-' and '_' are narrowed. Any other full-width character is
        // left as typed and is then judged as a character beyond ASCII.
        if (IsAsciiDigit(ascii) || IsAsciiLetter(ascii) || ascii == L'.' || ascii == L'-' || ascii == L'_') return ascii;
    }
    return c;
}

std::wstring Trimmed(const std::wstring& text)
{
    size_t first = 0;
    size_t end = text.size();
    while (first < end && IsBlank(text[first])) ++first;
    while (end > first && IsBlank(text[end - 1])) --end;
    // A text of blanks only comes back empty, which ReadTypedTarget reports as Empty.
    return text.substr(first, end - first);
}

std::vector<std::wstring> Labels(const std::wstring& name)
{
    // Starts with one empty label, so every dot opens a new one. "a..b" gives {"a", "", "b"}, and
    // a trailing dot gives a last empty label.
    std::vector<std::wstring> labels(1);
    for (const wchar_t c : name) {
        if (c == L'.') {
            labels.emplace_back();
        } else {
            labels.back() += c;
        }
    }
    return labels;
}

// A part that some address readers take for a number: decimal, octal with a
// leading 0, or hexadecimal with 0x.
bool IsNumberPart(const std::wstring& part)
{
    if (part.empty()) return false;
    // "0x" alone has no hex digit after the prefix, so it falls through to the decimal loop and
    // fails on the 'x'.
    if (part.size() > 2 && part[0] == L'0' && (part[1] == L'x' || part[1] == L'X')) {
        for (size_t i = 2; i < part.size(); ++i) {
            if (!IsHexDigit(part[i])) return false;
        }
        return true;
    }
    // A leading 0 needs no separate octal case: "010" passes as decimal digits.
    for (const wchar_t c : part) {
        if (!IsAsciiDigit(c)) return false;
    }
    return true;
}

// Digits and dots only, or one to four number parts: a text meant as an
// address, or one that a lookup would read as some address.
bool LooksNumeric(const std::wstring& text)
{
    bool digitsAndDots = true;
    // Any digits-and-dots text that the strict parser rejected, such as "127.1", lands here as
    // numeric.
    for (const wchar_t c : text) digitsAndDots = digitsAndDots && (IsAsciiDigit(c) || c == L'.');
    if (digitsAndDots) return true;
    constexpr size_t MAX_NUMBER_PARTS = 4;
    const std::vector<std::wstring> parts = Labels(text);
    // For example, "0x7f.1" is two number parts and so numeric, while "a.1" fails on its first
    // part and may still be a name.
    if (parts.size() > MAX_NUMBER_PARTS) return false;
    for (const std::wstring& part : parts) {
        if (!IsNumberPart(part)) return false;
    }
    return true;
}

bool IsNameCharacter(wchar_t c)
{
    // No dot here: Labels has already split the text at the dots.
    if (c < 0x80) return IsAsciiDigit(c) || IsAsciiLetter(c) || c == L'-' || c == L'_';
    return !IsControl(c) && !IsBlank(c);
}

bool IsName(const std::wstring& text)
{
    std::wstring name = text;
    // Only one trailing dot is dropped. "pc." becomes "pc", but "pc.." leaves "pc.", whose last
    // label is empty and is rejected.
    if (!name.empty() && name.back() == L'.') name.pop_back();
    // The limit counts UTF-16 units of the narrowed text, not bytes.
    if (name.empty() || name.size() > MAX_COMPUTER_NAME_LENGTH) return false;
    for (const std::wstring& label : Labels(name)) {
        if (label.empty() || label.size() > MAX_NAME_LABEL_LENGTH) return false;
        if (label.front() == L'-' || label.back() == L'-') return false;
        for (const wchar_t c : label) {
            if (!IsNameCharacter(c)) return false;
        }
    }
    return true;
}

std::optional<uint32_t> DottedAddress(const std::wstring& text)
{
    std::string ascii;
    for (const wchar_t c : text) {
        // Text with a character beyond ASCII is never passed to the parser; it goes on to the name
        // checks.
        if (c >= 0x80) return std::nullopt;
        ascii += static_cast<char>(c);
    }
    return ParseDottedIPv4(ascii);
}

}  // namespace

TypedTarget ReadTypedTarget(const std::wstring& typed)
{
    std::wstring text = Trimmed(typed);
    // Narrowing comes after trimming and covers the two ideographic full stops, so "１９２。１６８" reads
    // as "192.168".
    for (wchar_t& c : text) c = Narrowed(c);
    if (text.empty()) return TypedTarget{TypedTarget::Empty, text, std::nullopt};
    if (const std::optional<uint32_t> address = DottedAddress(text)) {
        // A text that parses but is no other computer's address (loopback, for instance) is
        // Malformed, rather than tried as a name.
        if (IsAnotherComputersAddress(*address)) return TypedTarget{TypedTarget::Address, text, address};
        return TypedTarget{TypedTarget::Malformed, text, std::nullopt};
    }
    // The returned text is the trimmed, narrowed form, which is what is looked up or listed.
    if (LooksNumeric(text) || !IsName(text)) return TypedTarget{TypedTarget::Malformed, text, std::nullopt};
    return TypedTarget{TypedTarget::Name, text, std::nullopt};
}
