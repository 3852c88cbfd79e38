#pragma once
// One outgoing batch as the Send command makes it on the window thread and
// hands it to its send worker. Everything but the stop flag is fixed before
// the worker starts and never changes after, so both threads read it freely;
// the worker's connection and counters are its own (transfer/send_worker.cpp).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "discovery/target.h"

// A file of the batch as Send measured it.
struct OutgoingFile {
    std::wstring path;        // as the file list holds it
    std::string wireName;     // its bare name as the header carries it
    uint64_t size = 0;        // announced in the header
    uint64_t lastWriteTime = 0;  // FILETIME ticks at Send: a file written since then has changed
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
