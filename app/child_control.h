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

// Sets a label's text (one of the program's texts, or one made from them:
// code page 936) unless it shows that text already: each new text costs a
// repaint (server round trips under Wine). Window thread.
void SetTextIfChanged(HWND control, const std::string& cp936Text);

// The text of entry `index` of a combo box, read in full whatever its length
// (empty when there is no such entry).
std::string ComboEntryText(HWND combo, LRESULT index);
