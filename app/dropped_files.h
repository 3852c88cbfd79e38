#pragma once
// Files dropped on the main window (WM_DROPFILES).
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// The full paths that a drop adds to the file list, in the drop's order: a
// dropped file itself, a dropped folder the files directly inside it, sorted
// by name. Hidden and system files inside a folder (desktop.ini, Thumbs.db)
// are left out, as Explorer does not show them; a hidden file dropped on its
// own is taken. The drop handle stays the caller's.
std::vector<std::wstring> DroppedFilePaths(HDROP drop);
