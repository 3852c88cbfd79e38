#pragma once
#include <string>

// The part of a path after its last '\\' or '/', or the whole path when it
// holds neither. Sender, page, share links and receiver all name files this way.
std::wstring BareName(const std::wstring& path);

// The same for code page 936 bytes (a name as another copy announced it):
// the second byte of a double-byte character can be 0x5C (for instance 淺 is
// 9C 5C), and that byte is part of the character, not a backslash, just as
// Windows reads the path. So the scan steps over whole double-byte characters.
std::string BareName(const std::string& path);
