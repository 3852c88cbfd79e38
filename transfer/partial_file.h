#pragma once
// Files of an incoming batch on their way into the Received folder.
//
// Each file is written in a folder that its batch has to itself inside
// Received ("~接收中 <process>-<number>"), under the name it will have, and
// takes its place in Received only once all its bytes are written without
// error, replacing an older file of that name in one step. Creating it under
// its own name checks that name with the file system before a byte of it is
// written. A file the batch gives up on is deleted. A large one is also
// marked for deletion until it is complete, so the system removes it when
// the program ends or is ended in the middle of it and its space comes back
// at once. A small one is not: the mark costs two calls into the system per
// file, a tenth of the time a small file takes under Wine, so a small file
// that an ended program leaves goes when the program next starts or
// receives a batch. The folder also keeps Wine from reading all of Received
// again for every new file (it looks a new name up by reading the folder).
//
// Paths are UTF-16 and go to the file system in the \\?\ form, so neither a
// deep working folder nor a long name meets the 260-character limit.
// Batch worker thread, except where a function says otherwise.
#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "transfer/received_name.h"

// Window thread, at start: fixes the Received folder as a full path, from
// the working folder as it is now. While the Open dialog is open the working
// folder is the one being browsed, and a batch that arrives meanwhile must
// still go beside the program's own working folder.
void FixReceivedFolder();

// Makes the Received folder when it does not exist yet, and removes what an
// ended program left in it (see RemoveLeftPartialFiles).
bool MakeReceivedFolder();

// Removes the batch folders (and the files in them) that an ended program
// left in the Received folder. A file that a batch under way holds open
// cannot be deleted (nobody shares it) and stays, and so does its folder.
void RemoveLeftPartialFiles();

// A name as the file system compares it: letters in upper case.
std::wstring NameKey(const std::wstring& name);

// Server loop: the keys (NameKey) of the names in the Received folder, to
// mark the offered files that would replace one.
std::unordered_set<std::wstring> NamesInReceivedFolder();

// What one batch has stored so far, so that a later file of the batch with the
// same name as an earlier one is kept beside it rather than replacing it.
struct BatchStore {
    explicit BatchStore(const std::vector<std::wstring>& storedNames);
    ~BatchStore();  // removes the batch's folder
    BatchStore(const BatchStore&) = delete;
    BatchStore& operator=(const BatchStore&) = delete;

    std::unordered_set<std::wstring> offered;  // keys of the names the batch stores
    std::unordered_set<std::wstring> stored;   // keys of the names put in place so far
    std::unordered_map<std::wstring, unsigned> nextNumber;  // per name taken twice
    std::wstring folder;  // the batch's folder with a trailing backslash; empty until its first file
};

struct PartialFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring path;
    bool markedForDeletion = false;
};

// From this announced size on a file is marked for deletion while it
// arrives: at 50 MiB/s a file of 1 MiB takes 20 ms, against about 0.1 ms for
// the two calls of the mark.
constexpr uint64_t MARK_FOR_DELETION_MIN_SIZE = 1024 * 1024;

enum class PartialStart { Created, NameUnstorable, Failed };

// Creates file `name` of `size` bytes, new and empty, in the batch's folder
// (made first when it is the batch's first, or again when another copy's
// clean-up removed it between two files), marked for deletion from
// MARK_FOR_DELETION_MIN_SIZE on. NameUnstorable when the file system takes
// no file of that name (`problem` says why); Failed when none can be made.
PartialStart CreatePartialFile(BatchStore& batch, const std::wstring& name, uint64_t size, PartialFile& file,
                               NameProblem& problem);

// Writes all `length` bytes; false when the file system refuses them (disk full).
bool WritePartialFile(PartialFile& file, const char* data, size_t length);

// Gives the file up: it is deleted.
void DiscardPartialFile(PartialFile& file);

enum class Placement { Replaced, Renumbered, Failed };

// Gives a complete file its final name `name` inside the Received folder,
// replacing an older file of that name in one step, or, when a file of this
// batch has the name already, the first free numbered name; then closes it.
// On failure the file is removed and any older file stays as it was.
Placement PlacePartialFile(PartialFile& file, const std::wstring& name, BatchStore& batch);
