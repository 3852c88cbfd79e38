#pragma once
// The files of an outgoing batch on the disk: measured at Send, opened and
// checked again while they go. Every file call is wide, in the long-path
// form, and shares the file for reading, writing and deleting, so that a
// file another program holds open (a log being written, a document in its
// editor) can be read; a change is found by comparing the file's size and
// last-write time with Send's. Any thread.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

struct FileState {
    uint64_t size = 0;
    uint64_t lastWriteTime = 0;  // FILETIME ticks
};

inline bool operator==(const FileState& a, const FileState& b)
{
    return a.size == b.size && a.lastWriteTime == b.lastWriteTime;
}

// Opens `path` for reading in order; INVALID_HANDLE_VALUE when it cannot be
// opened (gone, moved, locked without sharing, a folder).
HANDLE OpenFileForSending(const std::wstring& path);

// The size and last-write time of an open file; nothing when they cannot be read.
std::optional<FileState> StateOfOpenFile(HANDLE file);

// Opens, measures and closes `path`; nothing when it cannot be opened or measured.
std::optional<FileState> MeasureFile(const std::wstring& path);
