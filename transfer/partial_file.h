#pragma once
// Files of an incoming batch on their way into the Received folder.
//
// Each file is written under a temporary name of its own and takes its final
// name only once all its bytes are written without error, replacing an older
// file of that name in one step. A temporary the batch gives up on is
// deleted. A large one is also marked for deletion until it is complete, so
// the system removes it when the program ends or is ended in the middle of
// it and its space comes back at once. A small one is not: the mark costs two
// calls into the system per file, a tenth of the time a small file takes
// under Wine, so a small temporary that an ended program leaves goes when the
// program next starts or receives a batch.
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

// Makes the Received folder when it does not exist yet, and removes what an
// ended program left in it (see RemoveLeftPartialFiles).
bool MakeReceivedFolder();

// Removes the temporaries and their folders that an ended program left in the
// Received folder. A temporary that a batch under way holds open cannot be
// deleted (nobody shares it) and stays, and so does its folder.
void RemoveLeftPartialFiles();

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
    bool markedForDeletion = false;
};

// From this announced size on a temporary is marked for deletion while it
// arrives: at 50 MiB/s a file of 1 MiB takes 20 ms, against about 0.1 ms for
// the two calls of the mark.
constexpr uint64_t MARK_FOR_DELETION_MIN_SIZE = 1024 * 1024;

// Creates a new, empty temporary for a file of `size` bytes in the batch's
// folder of temporaries (made first when it is the batch's first, or again
// when another copy's clean-up removed it between two files), marked for
// deletion from MARK_FOR_DELETION_MIN_SIZE on. The names of the folder and
// the file say that the file is incomplete; the folder's is neither the name
// of an existing file nor one offered in the batch. False when none can be
// made.
bool CreatePartialFile(BatchStore& batch, uint64_t size, PartialFile& file);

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
