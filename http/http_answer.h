#pragma once
// What the download server answers to a request: the page, a file or part of
// it, 304 for a file the client already holds, or one of the refusals. Reads
// the file system (it may wait on the disk), so the
// server prepares answers on its helper threads, away from its socket loop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Closes a file handle (a HANDLE) when its owner goes.
struct FileHandleCloser {
    void operator()(void* file) const;
};
using FileHandle = std::unique_ptr<void, FileHandleCloser>;

struct Answer {
    // The status line and headers, or a whole refusal.
    std::string head;
    // The page that follows the head, or null. Clients that ask at once for
    // the same page share one copy of it.
    std::shared_ptr<const std::string> text;
    // The file whose bytes follow, or null: `fileLength` bytes from `fileOffset`.
    FileHandle file;
    int64_t fileOffset = 0;
    int64_t fileLength = 0;
};

// Any thread: the answer to a whole request head (up to and including its
// blank line), for the file list's `entries` (full paths, as
// FileListEntries() gives them) at `nowSeconds` (seconds since 1970, the
// answer's Date). Every file is opened with the wide calls, in the long
// form of its path, and shared for reading, writing and deleting, so that a
// download never stands in the way of the user's own work with the file.
Answer AnswerRequest(const std::string& requestHead, const std::vector<std::wstring>& entries, int64_t nowSeconds);

// Any thread: the 400 answer, for a request that was cut off or would not end.
Answer BadRequestAnswer(int64_t nowSeconds);

// Any thread: seconds since 1970 now, by the system clock.
int64_t UnixSecondsNow();

// Any thread: reads up to `length` bytes of `file` from `offset` on, without
// regard to where an earlier read left off. Gives the bytes read: fewer only
// at the end of the file, 0 past it, -1 when the read fails.
int64_t ReadFileAt(void* file, int64_t offset, char* buffer, size_t length);
