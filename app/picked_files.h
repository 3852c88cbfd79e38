#pragma once
// The files that a user picks (in the Open dialog or by dropping them on the
// window), turned into the entries that the file list takes.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The longest path the file list takes, in bytes: every entry must fit, with
// its terminating NUL, in a MAX_PATH (260 byte) buffer, as the file functions
// and the readers of the list expect.
constexpr size_t FILE_LIST_PATH_LIMIT = 259;

struct PickedFiles {
    std::vector<std::string> paths;  // the ones the list takes, in the order given
    unsigned tooLong = 0;            // paths longer than FILE_LIST_PATH_LIMIT, left out
};

PickedFiles KeepListablePaths(const std::vector<std::string>& paths);

// The path of `name` inside `folder`: one backslash between them, none added
// when the folder already ends in one (a drive root such as "C:\\").
std::string PathInFolder(const std::string& folder, const std::string& name);

// What a drop adds: each dropped file as it is, and for each dropped folder
// the files directly inside it (not its subfolders: received files are
// stored under their bare names, so a tree would collide), in the order that
// `filesInFolder` gives their names. The drop's own order is kept.
std::vector<std::string> ExpandDroppedPaths(const std::vector<std::string>& dropped,
                                            const std::function<bool(const std::string&)>& isFolder,
                                            const std::function<std::vector<std::string>(const std::string&)>& filesInFolder);
