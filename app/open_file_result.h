#pragma once
// Reading the result buffer of the multi-select Open dialog (explorer style,
// wide). No platform include.
#include <cstddef>
#include <string>
#include <vector>

// The buffer starts with a NUL-terminated string. When the character after
// it is NUL, that string is the one chosen file's full path. Otherwise it is
// the folder, and NUL-terminated bare names follow until an empty one; each
// gives folder + "\\" + name, in order. Nothing past `size` characters is
// read. A result that the buffer cuts off (no terminating NUL for the path,
// or no empty name closing the list before the buffer ends) did not fit: it
// gives nothing, just as a dialog that reports the buffer too small. Windows
// never hands over such a result; Wine's dialog does, cut to the buffer.
std::vector<std::wstring> ParseOpenFileResult(const wchar_t* buffer, size_t size);
