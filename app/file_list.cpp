#include "app/file_list.h"

#include <algorithm>
#include <mutex>

#include "app/shared_state.h"

namespace {

// The copy of the list box's entries that other threads read. It lives on
// the heap and is never destroyed: a download server thread may still read
// it while the process exits.
struct FileListCopy {
    std::mutex lock;
    std::vector<std::wstring> entries;
};

FileListCopy& Copy()
{
    static FileListCopy* copy = new FileListCopy;
    return *copy;
}

}  // namespace

size_t AddFilesToList(const std::vector<std::wstring>& paths)
{
    if (paths.empty()) return 0;
    // One repaint for the whole batch instead of one per entry.
    SendMessageW(g_hListFiles, WM_SETREDRAW, FALSE, 0);
    SendMessageW(g_hListFiles, LB_INITSTORAGE, paths.size(), 0);
    std::vector<std::wstring> added;
    for (const std::wstring& path : paths) {
        const LRESULT index = SendMessageW(g_hListFiles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
        if (index >= 0) added.push_back(path);  // the box took it (not LB_ERR or LB_ERRSPACE)
    }
    {
        std::lock_guard<std::mutex> guard(Copy().lock);
        Copy().entries.insert(Copy().entries.end(), added.begin(), added.end());
    }
    SendMessageW(g_hListFiles, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(g_hListFiles, nullptr, TRUE);
    return added.size();
}

void AddFileToList(const std::wstring& path) { AddFilesToList({path}); }

size_t RemoveSelectedFiles()
{
    const std::vector<int> selected = SelectedFileIndices();
    if (selected.empty()) return 0;
    std::lock_guard<std::mutex> guard(Copy().lock);
    std::vector<std::wstring>& entries = Copy().entries;
    // From the last one back, so that the indices still to go stay valid.
    for (auto index = selected.rbegin(); index != selected.rend(); ++index) {
        SendMessageW(g_hListFiles, LB_DELETESTRING, static_cast<WPARAM>(*index), 0);
        if (static_cast<size_t>(*index) < entries.size()) entries.erase(entries.begin() + *index);
    }
    return selected.size();
}

void ForgetFileList()
{
    std::lock_guard<std::mutex> guard(Copy().lock);
    Copy().entries.clear();
}

std::wstring FileListEntry(int index)
{
    std::lock_guard<std::mutex> guard(Copy().lock);
    const std::vector<std::wstring>& entries = Copy().entries;
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return std::wstring();
    return entries[static_cast<size_t>(index)];
}

std::vector<std::wstring> FileListEntries()
{
    std::lock_guard<std::mutex> guard(Copy().lock);
    return Copy().entries;
}

std::vector<int> SelectedFileIndices()
{
    const LRESULT count = SendMessageA(g_hListFiles, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) return {};
    std::vector<int> indices(static_cast<size_t>(count));
    const LRESULT filled = SendMessageA(g_hListFiles, LB_GETSELITEMS, indices.size(), reinterpret_cast<LPARAM>(indices.data()));
    indices.resize(filled > 0 ? static_cast<size_t>(filled) : 0);
    std::sort(indices.begin(), indices.end());
    return indices;
}

std::vector<std::wstring> SelectedFilePaths()
{
    std::vector<std::wstring> paths;
    for (const int index : SelectedFileIndices()) paths.push_back(FileListEntry(index));
    return paths;
}
