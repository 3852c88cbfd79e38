#include "app/child_control.h"

#include <algorithm>

#include "app/ansi_text.h"

HWND CreateChildControl(HWND parent, HINSTANCE instance, const ControlSpec& spec)
{
    // Made as Unicode controls, so that names the code page cannot spell show
    // as they are; the texts of the table are code page 936.
    const std::wstring className = AnsiToWide(spec.className);
    const std::wstring text = spec.text == nullptr ? std::wstring() : WideFromCp936(spec.text);
    return CreateWindowExW(0, className.c_str(), spec.text == nullptr ? nullptr : text.c_str(),
                           WS_CHILD | WS_VISIBLE | spec.extraStyle, spec.x, spec.y, spec.width, spec.height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance, nullptr);
}

void SetTextIfChanged(HWND control, const std::string& cp936Text)
{
    const std::wstring text = WideFromCp936(cp936Text);
    const int length = GetWindowTextLengthW(control);
    std::wstring shown(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    shown.resize(static_cast<size_t>(std::max(GetWindowTextW(control, &shown[0], length + 1), 0)));
    if (text != shown) SetWindowTextW(control, text.c_str());
}

std::string ComboEntryText(HWND combo, LRESULT index)
{
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length < 0) return std::string();
    // The length of a Unicode control's entry counts characters; its ANSI
    // form may take two bytes for each.
    const size_t room = 2 * static_cast<size_t>(length) + 1;
    std::string text(room, '\0');
    const LRESULT copied = SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied == CB_ERR || copied < 0 ? 0 : std::min(static_cast<size_t>(copied), room - 1));
    return text;
}
