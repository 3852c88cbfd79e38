#pragma once
// The files that a user picks (in the Open dialog or by dropping them on the
// window), turned into the entries that the file list takes. No platform
// include. Paths are UTF-16, of any length.
#include <functional>
#include <string>
#include <vector>

// The path of `name` inside `folder`: one backslash between them, none added
// when the folder already ends in one (a drive root such as "C:\\").
std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name);

// What a drop adds: each dropped file as it is, and for each dropped folder
// the files directly inside it (not its subfolders: received files are
// stored under their bare names, so a tree would collide), in the order that
// `filesInFolder` gives their names. The drop's own order is kept.
std::vector<std::wstring> ExpandDroppedPaths(
    const std::vector<std::wstring>& dropped, const std::function<bool(const std::wstring&)>& isFolder,
    const std::function<std::vector<std::wstring>(const std::wstring&)>& filesInFolder);
