#pragma once
// Child controls built in code from a table row: the main window and the
// request window both lay out their controls this way.
#include <windows.h>

#include <string>

struct ControlSpec {
    const char* className;
    const char* text;
    int x, y, width, height;  // client pixels of the parent
    DWORD extraStyle;         // beside WS_CHILD | WS_VISIBLE
    int id;                   // 0 for a control without an ID
};

// Creates the control with no extended style, in `parent`, for `instance`.
HWND CreateChildControl(HWND parent, HINSTANCE instance, const ControlSpec& spec);

// The text of entry `index` of a combo box, read in full whatever its length
// (empty when there is no such entry).
std::string ComboEntryText(HWND combo, LRESULT index);
