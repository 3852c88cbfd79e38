#include "app/dropped_files.h"

#include <algorithm>

#include "app/picked_files.h"

namespace {

std::vector<std::string> PathsInDrop(HDROP drop)
{
    std::vector<std::string> paths;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        if (length == 0) continue;
        std::string path(length + 1, '\0');
        const UINT copied = DragQueryFileA(drop, i, &path[0], length + 1);
        path.resize(copied <= length ? copied : length);
        paths.push_back(path);
    }
    return paths;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ByNameAsWindowsCompares(const std::string& a, const std::string& b)
{
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
}

std::vector<std::string> VisibleFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    const std::string pattern = PathInFolder(folder, "*");
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    constexpr DWORD LEFT_OUT = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        if ((found.dwFileAttributes & LEFT_OUT) == 0) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end(), ByNameAsWindowsCompares);
    return names;
}

}  // namespace

std::vector<std::string> DroppedFilePaths(HDROP drop)
{
    return ExpandDroppedPaths(PathsInDrop(drop), IsFolder, VisibleFilesIn);
}
