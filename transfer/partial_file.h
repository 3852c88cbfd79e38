#pragma once
// Files of an incoming batch on their way into the Received folder.
//
// Each file is written under a temporary name of its own and takes its final
// name only once all its bytes are written without error, replacing an older
// file of that name in one step. Until then the temporary is marked for
// deletion, so the system removes it when the batch gives up on it, and also
// when the program ends or is ended in the middle of it.
//
// The temporaries of a batch lie in a folder of its own inside Received, made
// at its first file and removed at its end. Wine looks a new name up by
// reading the whole folder: a temporary made beside thousands of received
// files would cost that reading a second time for every file.
#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Fixes the Received folder as a full path, from the working folder as it is
// now. Called at start: while the Open dialog is open the working folder is
// the one being browsed, and a batch that arrives meanwhile must still go
// beside the program's own working folder.
void FixReceivedFolder();

// Makes the Received folder when it does not exist yet, and removes the
// empty folders of temporaries that an ended program left in it.
bool MakeReceivedFolder();

// What one batch has stored so far, so that a later file of the batch with the
// same name as an earlier one is kept beside it rather than replacing it.
// Names are compared as the file system compares them, without regard to
// letter case.
struct BatchStore {
    explicit BatchStore(const std::vector<std::string>& offeredNames);
    ~BatchStore();  // removes the folder of the batch's temporaries
    BatchStore(const BatchStore&) = delete;
    BatchStore& operator=(const BatchStore&) = delete;

    std::unordered_set<std::wstring> offered;  // the offered names' final components
    std::unordered_set<std::wstring> stored;   // the names put in place so far
    std::unordered_map<std::wstring, unsigned> nextNumber;  // per name taken twice
    std::string partialFolder;  // with a trailing backslash; empty until the first file
};

struct PartialFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string path;
};

// Creates a new, empty temporary in the batch's folder of temporaries (made
// first when it is the batch's first), marked for deletion. The names of the
// folder and the file say that the file is incomplete; the folder's is
// neither the name of an existing file nor one offered in the batch. False
// when none can be made.
bool CreatePartialFile(BatchStore& batch, PartialFile& file);

// Writes all `length` bytes; false when the file system refuses them (disk full).
bool WritePartialFile(PartialFile& file, const char* data, size_t length);

// Gives the file up: it is deleted.
void DiscardPartialFile(PartialFile& file);

enum class Placement { Replaced, Renumbered, Failed };

// Gives a complete file its final name `name` inside the Received folder,
// replacing an older file of that name in one step, or, when a file of this
// batch has the name already, the first free numbered name; then closes it.
// On failure the temporary is removed and any older file stays as it was.
Placement PlacePartialFile(PartialFile& file, const std::string& name, BatchStore& batch);
