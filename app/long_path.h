#pragma once
// Paths in the form that the wide file functions take at any length.
// No platform include.
#include <string>

// `path` as the wide file functions take it whatever its length: a full
// drive path "C:\..." becomes "\\?\C:\...", a network path "\\server\share\..."
// becomes "\\?\UNC\server\share\...". A path already in that form, a relative
// path and anything else stay as they are: the "\\?\" form turns off the
// system's own reading of "." and ".." and of '/' separators, so only full
// paths with backslashes are given it; such paths are what the file list and
// the Received folder hold.
std::wstring LongPath(const std::wstring& path);
