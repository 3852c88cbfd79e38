// The target box as the Send command reads it, and the boxes about what the
// user typed there. Window thread.
#include "discovery/target.h"

#include "app/ansi_text.h"
#include "app/texts.h"
#include "discovery/discovery.h"
#include "discovery/target_text.h"

namespace {

// A typed text longer than this is cut in a box: the box stays readable.
constexpr size_t LONGEST_TYPED_TEXT_SHOWN = 64;

// What the user typed, as a box names it: control characters shown as '?',
// a long text cut.
std::wstring ShownAsTyped(const std::wstring& typed)
{
    std::wstring shown;
    for (const wchar_t c : typed.substr(0, LONGEST_TYPED_TEXT_SHOWN)) shown += (c < L' ' || c == 0x7F) ? L'?' : c;
    if (typed.size() > LONGEST_TYPED_TEXT_SHOWN) shown += WideFromCp936(TXT_TYPED_TEXT_CUT);
    return shown;
}

// One of the texts (code page 936, with one "%s") with the typed text in
// place of the "%s".
std::wstring WithTypedText(const char* format, const std::wstring& typed)
{
    const std::wstring wideFormat = WideFromCp936(format);
    const size_t at = wideFormat.find(L"%s");
    if (at == std::wstring::npos) return wideFormat;
    return wideFormat.substr(0, at) + ShownAsTyped(typed) + wideFormat.substr(at + 2);
}

void ShowTypedTextBox(HWND owner, const char* format, const std::wstring& typed, const char* title, UINT icon)
{
    MessageBoxW(owner, WithTypedText(format, typed).c_str(), WideFromCp936(title).c_str(), MB_OK | icon);
}

}  // namespace

std::optional<SendTarget> TakeSendTarget(HWND owner)
{
    const std::wstring shown = TargetBoxText();
    const TypedTarget typed = ReadTypedTarget(shown);
    switch (typed.kind) {
    case TypedTarget::Empty:
        MessageBoxA(owner, TXT_CHOOSE_TARGET, TXT_NOTICE_TITLE, MB_OK);
        return std::nullopt;
    case TypedTarget::Malformed:
        ShowTypedTextBox(owner, TXT_TARGET_MALFORMED_FORMAT, typed.text, TXT_NOTICE_TITLE, MB_ICONWARNING);
        return std::nullopt;
    case TypedTarget::Address:
    case TypedTarget::Name:
        break;
    }
    return SendTarget{typed.text, typed.address};
}

void ShowTargetNotFound(HWND owner, const std::wstring& typed)
{
    ShowTypedTextBox(owner, TXT_TARGET_NOT_FOUND_FORMAT, typed, TXT_ERROR_TITLE_CN, MB_ICONERROR);
}
