#pragma once
// One outgoing batch as the Send command makes it on the window thread and
// hands it to its send worker. Everything but the stop flag is fixed before
// the worker starts and never changes after, so both threads read it freely;
// the worker's connection and counters are its own (transfer/send_worker.cpp).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/open_file_state.h"
#include "discovery/target.h"

// A file of the batch as Send measured it.
struct OutgoingFile {
    std::wstring path;        // as the file list holds it
    std::string wireName;     // its bare name as the header carries it
    FileState measured;       // at Send: its size is announced in the header; a file whose
                              // size or last-write time differs since then has changed
};

struct OutgoingBatch {
    uint32_t id = 0;  // tells this batch's messages from those of an earlier one
    SendTarget target;
    std::vector<OutgoingFile> files;
    std::vector<uint64_t> sizes;  // the files' sizes, in order
    uint64_t totalBytes = 0;
    // Set by the window thread (取消, the program closing); the worker looks
    // at it between pieces and at least every WAIT_SLICE_MS while it waits.
    std::atomic<bool> stopRequested{false};
};
