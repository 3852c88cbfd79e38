/*
 * Turns a shell drop into the paths to add. PathsInDrop reads each dropped path out of the HDROP,
 * and ExpandDroppedPaths gets those paths together with IsFolder and VisibleFilesIn as callbacks.
 * VisibleFilesIn lists a single folder level and sorts the names with the user's locale, ignoring
 * case. Paths pass through LongPath before each file call.
 */
#include "app/dropped_files.h"

#include <algorithm>

#include "app/long_path.h"
#include "app/picked_files.h"

namespace {

std::vector<std::wstring> PathsInDrop(HDROP drop)
{
    std::vector<std::wstring> paths;
    // Index 0xFFFFFFFF asks for the number of dropped paths instead of one path.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length excludes the terminating NUL, hence the extra character below.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) continue;
        std::wstring path(length + 1, L'\0');
        const UINT copied = DragQueryFileW(drop, i, &path[0], length + 1);
        // Keeps the string to what was copied, never past the queried length.
        path.resize(copied <= length ? copied : length);
        paths.push_back(path);
    }
    return paths;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ByNameAsWindowsCompares(const std::wstring& a, const std::wstring& b)
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
}

std::vector<std::wstring> VisibleFilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    const std::wstring pattern = LongPath(PathInFolder(folder, L"*"));
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    // "." and ".." carry the directory attribute, so this mask leaves them out along with
    // subfolders.
    constexpr DWORD LEFT_OUT = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        if ((found.dwFileAttributes & LEFT_OUT) == 0) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The sort gives the folder's files a fixed order, since the search returns them in whatever
    // order the file system keeps.
    std::sort(names.begin(), names.end(), ByNameAsWindowsCompares);
    return names;
}

}  // namespace

std::vector<std::wstring> DroppedFilePaths(HDROP drop)
{
    return ExpandDroppedPaths(PathsInDrop(drop), IsFolder, VisibleFilesIn);
}
