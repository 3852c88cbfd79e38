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

// Whether `name` is one that MakePartialFolder gives.
bool IsPartialFolderName(const char* name)
{
    unsigned long process = 0, counter = 0;
    if (std::sscanf(name, TXT_PARTIAL_FOLDER_FORMAT, &process, &counter) != 2) return false;
    char again[MAX_PATH];
    std::snprintf(again, sizeof again, TXT_PARTIAL_FOLDER_FORMAT, process, counter);
    return std::strcmp(again, name) == 0;
}

// Folders of temporaries that a program ended in the middle of a batch left
// behind: the system deleted the files in them, the folders stay. Only empty
// ones go, so a batch under way elsewhere keeps its folder.
void RemoveLeftPartialFolders()
{
    const std::string format = TXT_PARTIAL_FOLDER_FORMAT;
    const std::string pattern = s_receivedFolderPrefix + format.substr(0, format.find('%')) + "*";
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && IsPartialFolderName(found.cFileName))
            RemoveDirectoryA((s_receivedFolderPrefix + found.cFileName).c_str());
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
    if (made) RemoveLeftPartialFolders();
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

bool CreatePartialFile(BatchStore& batch, PartialFile& file)
{
    if (batch.partialFolder.empty() && !MakePartialFolder(batch)) return false;
    // A few tries: a name is passed over when a file of it exists (CREATE_NEW fails).
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
        const std::string path = batch.partialFolder + PartialName(TXT_PARTIAL_FILE_FORMAT);
        // DELETE access, to mark it for deletion; no sharing: nobody else
        // should read a file that is not complete.
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        file.handle = handle;
        file.path = path;
        if (!SetDeleteOnClose(handle, true)) {
            // Without the mark an ended program could leave it behind; a batch
            // that cannot have it does not start the file.
            CloseHandleOnce(file);
            DeleteFileA(path.c_str());
            return false;
        }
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
    // Marked for deletion since it was made: closing it removes it.
    CloseHandleOnce(file);
}

Placement PlacePartialFile(PartialFile& file, const std::string& name, BatchStore& batch)
{
    if (!SetDeleteOnClose(file.handle, false)) {
        DiscardPartialFile(file);
        return Placement::Failed;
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
        // Marked again, so that closing it removes it.
        if (!SetDeleteOnClose(file.handle, true)) {
            CloseHandleOnce(file);
            DeleteFileA(file.path.c_str());
            return Placement::Failed;
        }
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
