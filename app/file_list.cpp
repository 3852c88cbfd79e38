#include "app/file_list.h"

#include "app/shared_state.h"

std::string FileListEntry(int index)
{
    const LRESULT length = SendMessageA(g_hListFiles, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied =
        SendMessageA(g_hListFiles, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied > 0 && copied <= length ? static_cast<size_t>(copied) : 0);
    return text;
}

std::vector<std::string> FileListEntries()
{
    std::vector<std::string> entries;
    const int count = static_cast<int>(SendMessageA(g_hListFiles, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) entries.push_back(FileListEntry(i));
    return entries;
}

std::vector<int> SelectedFileIndices()
{
    std::vector<int> indices;
    const int count = static_cast<int>(SendMessageA(g_hListFiles, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (SendMessageA(g_hListFiles, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) indices.push_back(i);
    }
    return indices;
}

std::vector<std::string> SelectedFilePaths()
{
    std::vector<std::string> paths;
    for (const int index : SelectedFileIndices()) paths.push_back(FileListEntry(index));
    return paths;
}
