#pragma once
// Files opened for reading as the send side sends them and the download
// page serves them, and their size and last-write time. Any thread.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// Opens `path` for reading in order, in the long-path form, sharing it for
// reading, writing and deleting, so that a file another program holds open
// (a log being written, a document in its editor) can be read;
// INVALID_HANDLE_VALUE when it cannot be opened (gone, moved, locked
// without sharing).
HANDLE OpenFileToRead(const std::wstring& path);

struct FileState {
    uint64_t size = 0;
    uint64_t lastWriteTime = 0;  // FILETIME ticks
};

inline bool operator==(const FileState& a, const FileState& b)
{
    return a.size == b.size && a.lastWriteTime == b.lastWriteTime;
}

// The state of an open file; nothing when it cannot be read or the handle
// is a folder's.
std::optional<FileState> StateOfOpenFile(HANDLE file);
