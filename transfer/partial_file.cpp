#include "transfer/partial_file.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/texts.h"
#include "transfer/received_name.h"

namespace {

constexpr char RECEIVED_FOLDER_NAME[] = "Received";

// The Received folder with a trailing backslash: relative to the working
// folder until FixReceivedFolder makes it a full path.
std::string s_receivedFolderPrefix = std::string(RECEIVED_FOLDER_NAME) + "\\";

// Temporary names (of files and of folders) are numbered through the life of
// the process; together with the process ID that makes a name no other copy
// of the program picks.
std::atomic<unsigned long> s_partialFileCounter{0};

// A name as the file system compares it: in UTF-16, letters in upper case.
std::wstring NameKey(const std::string& name)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring key(static_cast<size_t>(length), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), &key[0], length);
        CharUpperBuffW(&key[0], static_cast<DWORD>(length));
    }
    return key;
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

// Gives the open temporary the name `name` in the Received folder, through
// its own handle (no second lookup of the temporary by its path); with
// `replace`, an older file of that name is replaced in the same step. The
// target is given as a full NT path, which Windows and Wine both take.
bool RenameInto(const PartialFile& file, const std::string& name, bool replace)
{
    const std::string target = s_receivedFolderPrefix + name;
    const int length = MultiByteToWideChar(CP_ACP, 0, target.data(), static_cast<int>(target.size()), nullptr, 0);
    if (length <= 0) return false;
    std::wstring ntPath = L"\\??\\";
    const size_t prefixLength = ntPath.size();
    ntPath.resize(prefixLength + static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, target.data(), static_cast<int>(target.size()), &ntPath[prefixLength], length);

    const size_t nameBytes = ntPath.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, ntPath.data(), nameBytes);
    return SetFileInformationByHandle(file.handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
}

// Tries at a free temporary name before giving up.
constexpr int MAX_NAME_TRIES = 100;

// A new temporary name from `format` (of files or of folders).
std::string PartialName(const char* format)
{
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, format, static_cast<unsigned long>(GetCurrentProcessId()),
                  ++s_partialFileCounter);
    return name;
}

// Makes the batch's folder of temporaries: a name passed over when something
// of it exists or the batch offers a file of that name.
bool MakePartialFolder(BatchStore& batch)
{
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
        const std::string name = PartialName(TXT_PARTIAL_FOLDER_FORMAT);
        if (batch.offered.count(NameKey(name)) != 0) continue;
        const std::string path = s_receivedFolderPrefix + name;
        if (CreateDirectoryA(path.c_str(), nullptr)) {
            batch.partialFolder = path + "\\";
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// Whether `name` is one that PartialName gives with `format`.
bool IsPartialName(const char* name, const char* format)
{
    unsigned long process = 0, counter = 0;
    if (std::sscanf(name, format, &process, &counter) != 2) return false;
    char again[MAX_PATH];
    std::snprintf(again, sizeof again, format, process, counter);
    return std::strcmp(again, name) == 0;
}

// Calls `visit` with the name of each entry of `folder` (with a trailing
// backslash) that PartialName gives with `format`: the files (or the folders)
// that the search finds.
template <typename Visit>
void ForEachPartialName(const std::string& folder, const char* format, bool folders, Visit visit)
{
    const std::string formatText = format;
    const std::string pattern = folder + formatText.substr(0, formatText.find('%')) + "*";
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder == folders && IsPartialName(found.cFileName, format)) visit(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

bool NameIsTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// The first free numbered name after the ones this batch gave `name` before.
// Never replaces anything: a numbered name was not shown to the user.
bool RenameIntoNumberedName(const PartialFile& file, const std::string& name, const std::wstring& key, BatchStore& batch)
{
    unsigned& next = batch.nextNumber.emplace(key, 2).first->second;
    for (; next < UINT_MAX; ++next) {
        const std::string numbered = NumberedName(name, next);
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

void RemoveLeftPartialFiles()
{
    ForEachPartialName(s_receivedFolderPrefix, TXT_PARTIAL_FOLDER_FORMAT, true, [](const char* folderName) {
        const std::string folder = s_receivedFolderPrefix + folderName + "\\";
        ForEachPartialName(folder, TXT_PARTIAL_FILE_FORMAT, false,
                           [&folder](const char* fileName) { DeleteFileA((folder + fileName).c_str()); });
        RemoveDirectoryA(folder.c_str());
    });
}

void FixReceivedFolder()
{
    const DWORD size = GetFullPathNameA(RECEIVED_FOLDER_NAME, 0, nullptr, nullptr);
    if (size == 0) return;
    std::string full(size, '\0');
    const DWORD length = GetFullPathNameA(RECEIVED_FOLDER_NAME, size, &full[0], nullptr);
    if (length != 0 && length < size) s_receivedFolderPrefix = full.substr(0, length) + "\\";
}

bool MakeReceivedFolder()
{
    const std::string folder = s_receivedFolderPrefix.substr(0, s_receivedFolderPrefix.size() - 1);
    const bool made = CreateDirectoryA(folder.c_str(), nullptr) != FALSE || GetLastError() == ERROR_ALREADY_EXISTS;
    if (made) RemoveLeftPartialFiles();
    return made;
}

BatchStore::BatchStore(const std::vector<std::string>& offeredNames)
{
    for (const std::string& announced : offeredNames) {
        if (const std::optional<std::string> name = ReceivedFileName(announced)) offered.insert(NameKey(*name));
    }
}

BatchStore::~BatchStore()
{
    // Empty by now: every temporary was put in place or deleted.
    if (!partialFolder.empty()) RemoveDirectoryA(partialFolder.c_str());
}

bool CreatePartialFile(BatchStore& batch, uint64_t size, PartialFile& file)
{
    // A few tries: a name is passed over when a file of it exists (CREATE_NEW
    // fails); a folder that vanished is made again.
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
        if (batch.partialFolder.empty() && !MakePartialFolder(batch)) return false;
        const std::string path = batch.partialFolder + PartialName(TXT_PARTIAL_FILE_FORMAT);
        // DELETE access, to mark it for deletion; no sharing: nobody else
        // should read a file that is not complete, nor delete it as a leftover.
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_PATH_NOT_FOUND) batch.partialFolder.clear();
            if (error == ERROR_FILE_EXISTS || error == ERROR_PATH_NOT_FOUND) continue;
            return false;
        }
        file.handle = handle;
        file.path = path;
        file.markedForDeletion = false;
        if (size < MARK_FOR_DELETION_MIN_SIZE) return true;
        if (!SetDeleteOnClose(handle, true)) {
            // Without the mark an ended program could leave it behind; a batch
            // that cannot have it does not start the file.
            DiscardPartialFile(file);
            return false;
        }
        file.markedForDeletion = true;
        return true;
    }
    return false;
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
    if (!marked) DeleteFileA(file.path.c_str());
}

Placement PlacePartialFile(PartialFile& file, const std::string& name, BatchStore& batch)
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
