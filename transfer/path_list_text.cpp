#include "transfer/path_list_text.h"

namespace {

constexpr wchar_t ELLIPSIS = L'\u2026';

}  // namespace

std::wstring ShortenedPath(const std::wstring& path, size_t maxChars)
{
    if (path.size() <= maxChars) return path;
    const size_t slash = path.find_last_of(L"\\/");
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash;  // the name keeps its backslash
    const size_t nameLength = path.size() - nameStart;
    // Room for the folder: what is left beside the name and the ellipsis,
    // split between its start (the drive, the top folders) and its end.
    if (nameStart == 0) return path;  // a bare name stays whole
    if (nameLength + 1 >= maxChars) return ELLIPSIS + path.substr(nameStart);
    const size_t folderRoom = maxChars - nameLength - 1;
    const size_t head = (folderRoom + 1) / 2;
    const size_t tail = folderRoom - head;
    return path.substr(0, head) + ELLIPSIS + path.substr(nameStart - tail, tail) + path.substr(nameStart);
}

PathListText ListPaths(const std::vector<std::wstring>& paths, size_t maxPaths, size_t maxChars)
{
    PathListText text;
    const size_t shown = paths.size() < maxPaths ? paths.size() : maxPaths;
    for (size_t i = 0; i < shown; ++i) {
        if (i != 0) text.lines += L"\r\n";
        text.lines += ShortenedPath(paths[i], maxChars);
    }
    text.more = paths.size() - shown;
    return text;
}
