// Names on the wire: the portable rules (app/wire_name_codec.h) with the
// system's code page 936.
#include "app/wire_name.h"

#include <windows.h>

#include "app/ansi_text.h"
#include "app/wire_name_codec.h"

namespace {

constexpr UINT CODE_PAGE_936 = 936;

// The 936 bytes of `text`, without best-fit look-alikes: nothing when any
// character would become the default character.
std::optional<std::string> SpellIn936(const std::u16string& text)
{
    if (text.empty()) return std::string();
    const LPCWCH wide = reinterpret_cast<LPCWCH>(text.data());
    const int wideLength = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    const int length =
        WideCharToMultiByte(CODE_PAGE_936, WC_NO_BEST_FIT_CHARS, wide, wideLength, nullptr, 0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CODE_PAGE_936, WC_NO_BEST_FIT_CHARS, wide, wideLength, &bytes[0], length, nullptr, nullptr);
    return bytes;
}

// The text of 936 bytes as the system reads them, with no flag: as copies
// that know only code page 936 read names (0xFF, which MB_ERR_INVALID_CHARS
// refuses, reads as U+F8F5 and is spelled so). The codec refuses a reading
// that does not spell back to the same bytes.
std::u16string Utf16Of(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

std::u16string ReadIn936(const std::string& bytes) { return Utf16Of(WideFromCp936(bytes)); }

const Cp936 SYSTEM_CP936{SpellIn936, ReadIn936};

}  // namespace

std::optional<std::string> ExactWireNameFromWide(const std::wstring& name)
{
    return WireNameFromUtf16(Utf16Of(name), SYSTEM_CP936);
}

std::string WireNameFromWide(const std::wstring& name)
{
    if (std::optional<std::string> exact = ExactWireNameFromWide(name)) return *exact;
    const std::u16string replaced = WithUnpairedSurrogatesReplaced(Utf16Of(name), u'?');
    return WireNameFromUtf16(replaced, SYSTEM_CP936).value_or(std::string());
}

std::optional<std::wstring> WideFromWireName(const std::string& bytes)
{
    const std::optional<std::u16string> name = Utf16FromWireName(bytes, SYSTEM_CP936);
    if (!name) return std::nullopt;
    return std::wstring(name->begin(), name->end());
}
