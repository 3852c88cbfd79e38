#include "transfer/partial_file.h"

#include <atomic>
#include <climits>
#include <cstdio>

#include "app/texts.h"
#include "transfer/received_name.h"

namespace {

constexpr char RECEIVED_FOLDER_NAME[] = "Received";

// The Received folder with a trailing backslash: relative to the working
// folder until FixReceivedFolder makes it a full path.
std::string s_receivedFolderPrefix = std::string(RECEIVED_FOLDER_NAME) + "\\";

// Temporary names are numbered through the life of the process; together with
// the process ID that makes a name no other copy of the program picks.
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

// Moves the closed temporary to `name` in the Received folder; with
// `replace`, an older file of that name is replaced in the same step.
bool MoveInto(const PartialFile& file, const std::string& name, bool replace)
{
    const std::string target = s_receivedFolderPrefix + name;
    return MoveFileExA(file.path.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) != FALSE;
}

bool NameIsTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// The first free numbered name after the ones this batch gave `name` before.
// Never replaces anything: a numbered name was not shown to the user.
bool MoveIntoNumberedName(const PartialFile& file, const std::string& name, const std::wstring& key, BatchStore& batch)
{
    unsigned& next = batch.nextNumber.emplace(key, 2).first->second;
    for (; next < UINT_MAX; ++next) {
        const std::string numbered = NumberedName(name, next);
        const std::wstring numberedKey = NameKey(numbered);
        if (batch.stored.count(numberedKey) != 0) continue;
        if (MoveInto(file, numbered, false)) {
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
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(RECEIVED_FOLDER_NAME, MAX_PATH, full, nullptr);
    if (length != 0 && length < MAX_PATH) s_receivedFolderPrefix = std::string(full, length) + "\\";
}

bool MakeReceivedFolder()
{
    const std::string folder = s_receivedFolderPrefix.substr(0, s_receivedFolderPrefix.size() - 1);
    return CreateDirectoryA(folder.c_str(), nullptr) != FALSE || GetLastError() == ERROR_ALREADY_EXISTS;
}

BatchStore::BatchStore(const std::vector<std::string>& offeredNames)
{
    for (const std::string& announced : offeredNames) {
        if (const std::optional<std::string> name = ReceivedFileName(announced)) offered.insert(NameKey(*name));
    }
}

bool CreatePartialFile(const BatchStore& batch, PartialFile& file)
{
    // A few tries: a name is passed over when a file of it exists (CREATE_NEW
    // fails) or when the batch offers a file of that name.
    constexpr int MAX_TRIES = 100;
    for (int attempt = 0; attempt < MAX_TRIES; ++attempt) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, TXT_PARTIAL_FILE_FORMAT, static_cast<unsigned long>(GetCurrentProcessId()),
                      ++s_partialFileCounter);
        if (batch.offered.count(NameKey(name)) != 0) continue;
        const std::string path = s_receivedFolderPrefix + std::string(name);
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
    const bool closed = CloseHandle(file.handle) != FALSE;
    file.handle = INVALID_HANDLE_VALUE;

    const std::wstring key = NameKey(name);
    bool placed = false;
    bool renumbered = false;
    if (closed) {
        if (batch.stored.count(key) == 0) {
            placed = MoveInto(file, name, true);
            if (placed) batch.stored.insert(key);
        } else {
            placed = renumbered = MoveIntoNumberedName(file, name, key, batch);
        }
    }
    if (!placed) {
        DeleteFileA(file.path.c_str());
        return Placement::Failed;
    }
    return renumbered ? Placement::Renumbered : Placement::Replaced;
}
