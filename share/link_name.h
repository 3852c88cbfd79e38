#pragma once
// Where the link for one published file goes. No platform include.
#include <string>

// The share folder followed by the bare name of `widePath` (the part after its
// last '\\' or '/', or the whole path when it holds neither). The path is cut
// after it has been converted to UTF-16: in code page 936 a backslash byte can
// be the second half of a Chinese character, so cutting the narrow bytes could
// split a character.
std::wstring SmbLinkPath(const std::wstring& widePath);
