#pragma once
// What the download server answers to a request: the page, a file or part of
// it, or one of the fixed answers. Reads the file list and the file system
// (it may wait on the window thread and on the disk), so the server prepares
// answers away from its socket loop.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

struct Answer {
    // The status line and headers, or a whole fixed answer or page.
    std::shared_ptr<const std::string> head;
    // The body that follows the head: `bodyLength` bytes of `file` from where it stands.
    std::unique_ptr<std::ifstream> file;
    int64_t bodyLength = 0;
};

// The answer to a whole request head (up to and including its blank line).
// The list is read afresh, so a file added to or removed from the window
// counts from the next request on.
Answer AnswerRequest(const std::string& requestHead);

// The fixed 400 answer, for a request that was cut off or would not end.
Answer BadRequestAnswer();
