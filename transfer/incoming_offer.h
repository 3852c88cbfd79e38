#pragma once
// The objects that the receiving side's threads share: an offer as the
// window shows it, and the handle of an accepted batch. The server loop
// builds an offer and publishes it; from then on nobody changes it, so the
// window thread and the batch's worker read it without a lock. The batch
// handle carries the few things that do change, as atomics or under its lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/transfer_result.h"
#include "transfer/received_name.h"
#include "transfer/size_text.h"

struct OfferedFile {
    std::wstring offered;    // the announced name, decoded (bytes that spell no name: as code page 936 reads them)
    size_t storedFrom = 0;   // where its final component starts: the name it is stored as
    NameProblem problem = NameProblem::None;
    bool replaces = false;   // a file of that name is in Received (when the offer was shown)
    uint64_t size = 0;
};

// The name a file is stored as.
inline std::wstring StoredNameOf(const OfferedFile& file) { return file.offered.substr(file.storedFrom); }

// The name that stands for a file in windows and boxes: the stored one, or
// the name as sent where none can be stored.
inline std::wstring DisplayedName(const OfferedFile& file)
{
    const std::wstring stored = StoredNameOf(file);
    return stored.empty() ? file.offered : stored;
}

struct Offer {
    uint32_t id = 0;              // also the batch's id once accepted
    std::string senderAddress;    // dotted IPv4
    std::vector<OfferedFile> files;
    ByteTotal total;
    uint32_t replacing = 0;       // files marked `replaces`
    uint32_t unstorable = 0;      // files whose name cannot be stored
};

// Why a running batch is asked to stop.
enum class StopRequest : uint8_t { None, User, Closing };

// An accepted batch as the window thread sees it. The worker owns the
// connection and the files; it counts into the atomics and, once it has
// ended, leaves its outcome here before it tells the window.
struct IncomingBatch {
    std::shared_ptr<const Offer> offer;
    std::atomic<StopRequest> stop{StopRequest::None};
    std::atomic<uint32_t> currentFile{0};

    std::mutex lock;
    bool ended = false;  // under `lock`, with the outcome
    ReceiveOutcome outcome;
};
