#include "app/child_control.h"

#include <algorithm>

HWND CreateChildControl(HWND parent, HINSTANCE instance, const ControlSpec& spec)
{
    return CreateWindowExA(0, spec.className, spec.text, WS_CHILD | WS_VISIBLE | spec.extraStyle, spec.x, spec.y,
                           spec.width, spec.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                           instance, nullptr);
}

std::string ComboEntryText(HWND combo, LRESULT index)
{
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length < 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied == CB_ERR || copied < 0 ? 0 : static_cast<size_t>(std::min(copied, length)));
    return text;
}
