#pragma once
// Reading the result buffer of the multi-select Open dialog (explorer style).
#include <cstddef>
#include <string>
#include <vector>

// The buffer starts with a NUL-terminated string. When the byte after it is
// NUL, that string is the one chosen file's full path. Otherwise it is the
// folder, and NUL-terminated bare names follow until an empty one; each gives
// folder + "\\" + name, in order. Nothing past `size` bytes is read: the end
// of the buffer counts as the end of the result.
std::vector<std::string> ParseOpenFileResult(const char* buffer, size_t size);
