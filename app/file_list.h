#pragma once
// The file list: the main window's list box g_hListFiles, full paths in the
// order added. The Send command and the SMB button read its selection, the
// download server all of it (by sent messages, from its own thread).
#include <string>
#include <vector>

// The text of entry `index`, read in full whatever its length; empty when
// there is no such entry. Entries are only ever appended, so an index below
// a count read earlier stays valid.
std::string FileListEntry(int index);

// Every entry, in list order.
std::vector<std::string> FileListEntries();

// Indices of the selected entries, in ascending order.
std::vector<int> SelectedFileIndices();

// The selected entries, in list order.
std::vector<std::string> SelectedFilePaths();
