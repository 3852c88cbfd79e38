#pragma once
// The file list: the main window's list box g_hListFiles, full paths (UTF-16,
// any length) in the order added. The Send command and the SMB button read its selection, the
// download server all of it from its own threads.
//
// The window thread alone changes the list, and with every change it also
// updates a copy of the entries kept under a lock. Other threads read that
// copy, so they neither wait for the window thread (which may be busy, or in
// a dialog) nor cost it a sent message per entry, and a removed entry is
// gone for them from the moment it is gone from the box.
#include <string>
#include <vector>

// Window thread: appends full paths in the order given (duplicates allowed),
// and gives how many were added.
size_t AddFilesToList(const std::vector<std::wstring>& paths);
void AddFileToList(const std::wstring& path);

// Window thread: removes the selected entries; gives how many went.
size_t RemoveSelectedFiles();

// Window thread: the list box is being destroyed, and its entries with it.
void ForgetFileList();

// Any thread: the text of entry `index`, or empty when there is no such entry.
std::wstring FileListEntry(int index);

// Any thread: every entry, in list order, as one consistent copy.
std::vector<std::wstring> FileListEntries();

// Window thread: indices of the selected entries, in ascending order.
std::vector<int> SelectedFileIndices();

// Window thread: the selected entries, in list order.
std::vector<std::wstring> SelectedFilePaths();
