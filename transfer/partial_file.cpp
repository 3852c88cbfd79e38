#include "transfer/partial_file.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <vector>

#include "app/ansi_text.h"
#include "app/long_path.h"
#include "app/texts.h"

namespace {

const wchar_t RECEIVED_FOLDER_NAME[] = L"Received";

// The Received folder with a trailing backslash: relative to the working
// folder until FixReceivedFolder makes it a full path.
std::wstring s_receivedFolder = std::wstring(RECEIVED_FOLDER_NAME) + L"\\";

// Batch folders are numbered through the life of the process; together with
// the process ID that makes a name no other copy of the program picks.
std::atomic<unsigned long> s_batchFolderCounter{0};

// Tries at a free folder name before giving up.
constexpr int MAX_NAME_TRIES = 100;

// A name longer than this many UTF-16 units may take more than 255 bytes in
// UTF-8, which is how some file systems count (Linux, under Wine): Wine then
// cuts it without a word. Such a name is looked up once the file exists.
constexpr size_t LENGTH_SAFE_IN_ANY_COUNT = 255 / 3;

// The start of every batch folder's name, and the number pair after it.
std::wstring BatchFolderPrefix()
{
    const std::string format = TXT_PARTIAL_FOLDER_FORMAT;
    return WideFromCp936(format.substr(0, format.find('%')));
}

std::wstring BatchFolderName(unsigned long process, unsigned long counter)
{
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, TXT_PARTIAL_FOLDER_FORMAT, process, counter);
    return WideFromCp936(name);
}

bool IsDigits(const std::wstring& text)
{
    if (text.empty()) return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9') return false;
    return true;
}

// Whether `name` is one that BatchFolderName gives: the prefix, then two
// numbers with a '-' between.
bool IsBatchFolderName(const std::wstring& name)
{
    const std::wstring prefix = BatchFolderPrefix();
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::wstring numbers = name.substr(prefix.size());
    const size_t dash = numbers.find(L'-');
    return dash != std::wstring::npos && IsDigits(numbers.substr(0, dash)) && IsDigits(numbers.substr(dash + 1));
}

// Calls `visit` with the name of each entry of `folder` (with a trailing
// backslash) that `pattern` finds, but "." and "..".
template <typename Visit>
void ForEachEntry(const std::wstring& folder, const wchar_t* pattern, Visit visit)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(LongPath(folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        visit(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Marks an open file for deletion when its last handle closes, or clears
// that mark again.
bool SetDeleteOnClose(HANDLE file, bool deleteIt)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = deleteIt ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

void CloseHandleOnce(PartialFile& file)
{
    if (file.handle == INVALID_HANDLE_VALUE) return;
    CloseHandle(file.handle);
    file.handle = INVALID_HANDLE_VALUE;
}

// Gives the open file the name `name` in the Received folder, through its
// own handle (no second lookup of it by its path); with `replace`, an older
// file of that name is replaced in the same step. The target is given as a
// full NT path ("\??\C:\..."), which Windows and Wine both take at any length.
bool RenameInto(const PartialFile& file, const std::wstring& name, bool replace)
{
    std::wstring target = LongPath(s_receivedFolder + name);
    if (target.compare(0, 4, L"\\\\?\\") == 0) target.replace(0, 4, L"\\??\\");
    const size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, target.data(), nameBytes);
    return SetFileInformationByHandle(file.handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
}

// Makes the batch's folder: a name passed over when something of it exists
// or the batch stores a file of that name.
bool MakeBatchFolder(BatchStore& batch)
{
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
        const std::wstring name = BatchFolderName(GetCurrentProcessId(), ++s_batchFolderCounter);
        if (batch.offered.count(NameKey(name)) != 0) continue;
        const std::wstring path = s_receivedFolder + name;
        if (CreateDirectoryW(LongPath(path).c_str(), nullptr)) {
            batch.folder = path + L"\\";
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

bool NameIsTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// What a failed create says about the name: the file system takes no file
// of it (a name too long for it, or one it refuses), or nothing.
NameProblem NameProblemOfError(DWORD error)
{
    switch (error) {
    case ERROR_FILENAME_EXCED_RANGE:
        return NameProblem::TooLong;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return NameProblem::ForbiddenCharacter;
    default:
        return NameProblem::None;
    }
}

// Whether the file just made at `path` has exactly the name `name`: a file
// system that counts in UTF-8 bytes may have cut it.
bool KeptItsName(const std::wstring& path, const std::wstring& name)
{
    if (name.size() <= LENGTH_SAFE_IN_ANY_COUNT) return true;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(LongPath(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return name == found.cFileName;
}

// The first free numbered name after the ones this batch gave `name` before.
// Never replaces anything: a numbered name was not shown to the user.
bool RenameIntoNumberedName(const PartialFile& file, const std::wstring& name, const std::wstring& key,
                            BatchStore& batch)
{
    unsigned& next = batch.nextNumber.emplace(key, 2).first->second;
    for (; next < UINT_MAX; ++next) {
        const std::wstring numbered = NumberedName(name, next);
        const std::wstring numberedKey = NameKey(numbered);
        if (batch.stored.count(numberedKey) != 0) continue;
        if (RenameInto(file, numbered, false)) {
            batch.stored.insert(numberedKey);
            ++next;
            return true;
        }
        if (!NameIsTaken(GetLastError())) return false;
    }
    return false;
}

}  // namespace

std::wstring NameKey(const std::wstring& name)
{
    std::wstring key = name;
    if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
    return key;
}

void RemoveLeftPartialFiles()
{
    ForEachEntry(s_receivedFolder, (BatchFolderPrefix() + L"*").c_str(), [](const std::wstring& name, bool isFolder) {
        if (!isFolder || !IsBatchFolderName(name)) return;
        const std::wstring folder = s_receivedFolder + name + L"\\";
        ForEachEntry(folder, L"*", [&folder](const std::wstring& fileName, bool isSubfolder) {
            if (!isSubfolder) DeleteFileW(LongPath(folder + fileName).c_str());
        });
        RemoveDirectoryW(LongPath(folder).c_str());
    });
}

void FixReceivedFolder()
{
    const DWORD size = GetFullPathNameW(RECEIVED_FOLDER_NAME, 0, nullptr, nullptr);
    if (size == 0) return;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(RECEIVED_FOLDER_NAME, size, &full[0], nullptr);
    if (length != 0 && length < size) s_receivedFolder = full.substr(0, length) + L"\\";
}

bool MakeReceivedFolder()
{
    const std::wstring folder = LongPath(s_receivedFolder.substr(0, s_receivedFolder.size() - 1));
    const bool made = CreateDirectoryW(folder.c_str(), nullptr) != FALSE || GetLastError() == ERROR_ALREADY_EXISTS;
    if (made) RemoveLeftPartialFiles();
    return made;
}

std::unordered_set<std::wstring> NamesInReceivedFolder()
{
    std::unordered_set<std::wstring> names;
    ForEachEntry(s_receivedFolder, L"*", [&names](const std::wstring& name, bool) { names.insert(NameKey(name)); });
    return names;
}

BatchStore::BatchStore(const std::vector<std::wstring>& storedNames)
{
    for (const std::wstring& name : storedNames) offered.insert(NameKey(name));
}

BatchStore::~BatchStore()
{
    // Empty by now: every file was put in place or deleted.
    if (!folder.empty()) RemoveDirectoryW(LongPath(folder).c_str());
}

PartialStart CreatePartialFile(BatchStore& batch, const std::wstring& name, uint64_t size, PartialFile& file,
                               NameProblem& problem)
{
    // A few tries: a folder that vanished is made again.
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
        if (batch.folder.empty() && !MakeBatchFolder(batch)) return PartialStart::Failed;
        const std::wstring path = batch.folder + name;
        // DELETE access, to mark it for deletion; no sharing: nobody else
        // should read a file that is not complete, nor delete it as a leftover.
        const HANDLE handle = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_PATH_NOT_FOUND) {
                batch.folder.clear();
                continue;
            }
            problem = NameProblemOfError(error);
            return problem != NameProblem::None ? PartialStart::NameUnstorable : PartialStart::Failed;
        }
        file.handle = handle;
        file.path = path;
        file.markedForDeletion = false;
        if (!KeptItsName(path, name)) {
            SetDeleteOnClose(handle, true);
            CloseHandleOnce(file);
            problem = NameProblem::TooLong;
            return PartialStart::NameUnstorable;
        }
        if (size < MARK_FOR_DELETION_MIN_SIZE) return PartialStart::Created;
        if (!SetDeleteOnClose(handle, true)) {
            // Without the mark an ended program could leave it behind; a batch
            // that cannot have it does not start the file.
            DiscardPartialFile(file);
            return PartialStart::Failed;
        }
        file.markedForDeletion = true;
        return PartialStart::Created;
    }
    return PartialStart::Failed;
}

bool WritePartialFile(PartialFile& file, const char* data, size_t length)
{
    while (length > 0) {
        const DWORD piece = length > static_cast<size_t>(MAXDWORD) ? MAXDWORD : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(file.handle, data, piece, &written, nullptr) || written == 0) return false;
        data += written;
        length -= written;
    }
    return true;
}

void DiscardPartialFile(PartialFile& file)
{
    // A marked file goes when it is closed.
    const bool marked = file.markedForDeletion;
    CloseHandleOnce(file);
    if (!marked) DeleteFileW(LongPath(file.path).c_str());
}

Placement PlacePartialFile(PartialFile& file, const std::wstring& name, BatchStore& batch)
{
    if (file.markedForDeletion) {
        if (!SetDeleteOnClose(file.handle, false)) {
            DiscardPartialFile(file);
            return Placement::Failed;
        }
        file.markedForDeletion = false;
    }
    const std::wstring key = NameKey(name);
    bool placed = false;
    bool renumbered = false;
    if (batch.stored.count(key) == 0) {
        placed = RenameInto(file, name, true);
        if (placed) batch.stored.insert(key);
    } else {
        placed = renumbered = RenameIntoNumberedName(file, name, key, batch);
    }
    if (!placed) {
        DiscardPartialFile(file);
        return Placement::Failed;
    }
    // A close that fails after the rename is reported as a failed write:
    // never a success that may not be one.
    const bool closed = CloseHandle(file.handle) != FALSE;
    file.handle = INVALID_HANDLE_VALUE;
    if (!closed) return Placement::Failed;
    return renumbered ? Placement::Renumbered : Placement::Replaced;
}
