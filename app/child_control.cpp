#include "app/child_control.h"

HWND CreateChildControl(HWND parent, HINSTANCE instance, const ControlSpec& spec)
{
    return CreateWindowExA(0, spec.className, spec.text, WS_CHILD | WS_VISIBLE | spec.extraStyle, spec.x, spec.y,
                           spec.width, spec.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                           instance, nullptr);
}
