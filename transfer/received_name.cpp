#include "transfer/received_name.h"

#include <cwchar>

#include "app/bare_name.h"

namespace {

bool IsForbiddenInName(wchar_t c) { return c < 0x20 || std::wcschr(L"<>:\"|?*", c) != nullptr; }

bool HasForbiddenCharacter(const std::wstring& name)
{
    for (wchar_t c : name)
        if (IsForbiddenInName(c)) return true;
    return false;
}

wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Whether `text` is `upper` (ASCII capitals) in any case of its ASCII letters.
bool EqualsIgnoringAsciiCase(const std::wstring& text, const wchar_t* upper)
{
    if (text.size() != std::wcslen(upper)) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (AsciiUpper(text[i]) != upper[i]) return false;
    return true;
}

// Windows opens a device instead of a file for these names, whatever
// extension follows them and whatever blanks stand before the extension.
bool IsDeviceName(const std::wstring& name)
{
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();

    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (EqualsIgnoringAsciiCase(base, device)) return true;

    if (base.size() != 4) return false;
    const std::wstring stem = base.substr(0, 3);
    if (!EqualsIgnoringAsciiCase(stem, L"COM") && !EqualsIgnoringAsciiCase(stem, L"LPT")) return false;
    const wchar_t number = base[3];
    // Digits 1 to 9, and the superscripts 1, 2 and 3, which Windows counts
    // as port numbers too.
    return (number >= L'1' && number <= L'9') || number == L'\u00B9' || number == L'\u00B2' || number == L'\u00B3';
}

NameProblem ProblemOf(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..") return NameProblem::NoName;
    if (name.size() > MAX_STORED_NAME_LENGTH) return NameProblem::TooLong;
    if (HasForbiddenCharacter(name)) return NameProblem::ForbiddenCharacter;
    // Windows drops trailing dots and blanks, so "a." would become "a" and
    // ". ." nothing at all.
    if (name.back() == L'.' || name.back() == L' ') return NameProblem::TrailingDotOrSpace;
    if (IsDeviceName(name)) return NameProblem::DeviceName;
    return NameProblem::None;
}

}  // namespace

StoredName StoredNameFor(const std::optional<std::wstring>& announced)
{
    StoredName stored;
    if (!announced) {
        stored.problem = NameProblem::Undecodable;
        return stored;
    }
    stored.name = BareName(*announced);
    stored.problem = ProblemOf(stored.name);
    return stored;
}

std::wstring NumberedName(const std::wstring& name, unsigned number)
{
    // The extension starts at the last dot, unless that dot opens the name.
    const size_t dot = name.rfind(L'.');
    const size_t stemEnd = (dot == std::wstring::npos || dot == 0) ? name.size() : dot;
    return name.substr(0, stemEnd) + L" (" + std::to_wstring(number) + L")" + name.substr(stemEnd);
}
