/*
 * Builds full paths from a folder and a name, and expands a drop list through the caller's
 * isFolder and filesInFolder callbacks, so the logic runs without touching the file system.
 */
#include "app/picked_files.h"

std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name)
{
    // Either slash counts as a separator, so "C:/" and "a.txt" give "C:/a.txt"; an empty folder
    // gives the name behind a leading backslash.
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
    return folder + L"\\" + name;
}

std::vector<std::wstring> ExpandDroppedPaths(
    const std::vector<std::wstring>& dropped, const std::function<bool(const std::wstring&)>& isFolder,
    const std::function<std::vector<std::wstring>(const std::wstring&)>& filesInFolder)
{
    std::vector<std::wstring> paths;
    for (const std::wstring& path : dropped) {
        if (!isFolder(path)) {
            paths.push_back(path);
            continue;
        }
        for (const std::wstring& name : filesInFolder(path)) paths.push_back(PathInFolder(path, name));
    }
    return paths;
}
