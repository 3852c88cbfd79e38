#pragma once
// Lists of paths in a message box. No platform include.
#include <cstddef>
#include <string>
#include <vector>

// `path` in at most `maxChars` characters: the whole name after the last
// backslash always stays (it is what the user recognises), and only the
// folder part is cut in the middle with "…" when the whole is too long.
std::wstring ShortenedPath(const std::wstring& path, size_t maxChars);

// The first `maxPaths` paths, each shortened, one a line ("\r\n" between
// them); `more` tells how many were left out.
struct PathListText {
    std::wstring lines;
    size_t more = 0;
};
PathListText ListPaths(const std::vector<std::wstring>& paths, size_t maxPaths, size_t maxChars);
