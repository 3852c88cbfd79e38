#include "app/picked_files.h"

#include "app/bare_name.h"

// Asking for the bare name reads the folder as code page 936, so a
// double-byte character whose second byte is 0x5C is not taken for a
// separator.
std::string PathInFolder(const std::string& folder, const std::string& name)
{
    if (BareName(folder).empty()) return folder + name;
    return folder + "\\" + name;
}

PickedFiles KeepListablePaths(const std::vector<std::string>& paths)
{
    PickedFiles picked;
    for (const std::string& path : paths) {
        if (path.size() > FILE_LIST_PATH_LIMIT) {
            ++picked.tooLong;
        } else {
            picked.paths.push_back(path);
        }
    }
    return picked;
}

std::vector<std::string> ExpandDroppedPaths(const std::vector<std::string>& dropped,
                                            const std::function<bool(const std::string&)>& isFolder,
                                            const std::function<std::vector<std::string>(const std::string&)>& filesInFolder)
{
    std::vector<std::string> paths;
    for (const std::string& path : dropped) {
        if (!isFolder(path)) {
            paths.push_back(path);
            continue;
        }
        for (const std::string& name : filesInFolder(path)) paths.push_back(PathInFolder(path, name));
    }
    return paths;
}
