#pragma once
// The size and last-write time of an open file, as the send side checks a
// file it sends and the download page describes one it serves. Any thread.
#include <windows.h>

#include <cstdint>
#include <optional>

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
