// Looking up a typed computer name with a bound on the wait. The system's
// resolver takes no time limit that works everywhere (GetAddrInfoExW takes
// one from Windows 8 on, for asynchronous calls only, and Wine ignores it),
// so each look-up runs on a thread of its own that the caller waits for
// until NAME_LOOKUP_LIMIT. A look-up that outlasts the wait finishes on its
// own and is joined later.
#include "discovery/target.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "discovery/beacon.h"

namespace {

// How long the send worker waits for a name: the hosts file, LLMNR or
// NetBIOS on the local network and a name server that answers all take well
// under a second; beyond this the user is better told.
constexpr std::chrono::seconds NAME_LOOKUP_LIMIT{4};

// How often a caller waiting for a name looks at its stop flag.
constexpr std::chrono::milliseconds STOP_LOOK_INTERVAL{100};

// Look-ups under way at once at the most: a user who presses Send again and
// again for a name the resolver holds gets "not found" at once rather than a
// pile of threads.
constexpr size_t MOST_LOOKUPS_UNDER_WAY = 4;

// How long the end of the program waits for look-ups still under way: long
// enough to join one that is just finishing; one that the resolver holds
// longer is of no use any more and is not waited for.
constexpr std::chrono::milliseconds LOOKUP_EXIT_WAIT{500};

// What a look-up thread gives its caller; shared by both, so that it lives
// as long as the longer of the two needs it.
struct LookupResult {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::optional<uint32_t> address;
};

struct Lookup {
    std::thread thread;
    std::shared_ptr<LookupResult> result;
};

std::mutex s_lookupsLock;
// Never destroyed: a look-up that the resolver still holds at the end of the
// program stays in it, and its thread object must not be destroyed unjoined.
std::vector<Lookup>& s_lookups = *new std::vector<Lookup>;
bool s_stopping = false;

// Look-up thread: the first address of `name` that another computer can have.
void RunLookup(std::wstring name, std::shared_ptr<LookupResult> result)
{
    ADDRINFOW hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* found = nullptr;
    std::optional<uint32_t> address;
    if (GetAddrInfoW(name.c_str(), nullptr, &hints, &found) == 0) {
        for (const ADDRINFOW* entry = found; entry != nullptr && !address; entry = entry->ai_next) {
            if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
            const uint32_t candidate = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            if (IsAnotherComputersAddress(candidate)) address = candidate;
        }
        FreeAddrInfoW(found);
    }
    std::lock_guard<std::mutex> hold(result->lock);
    result->address = address;
    result->done = true;
    result->finished.notify_all();
}

// Any thread.
bool IsDone(LookupResult& result)
{
    std::lock_guard<std::mutex> hold(result.lock);
    return result.done;
}

// The caller's thread (a worker, or the window thread at exit), holding
// s_lookupsLock: joins the look-ups that have finished (a thread whose
// result is done is at most returning).
void JoinFinishedLookups()
{
    for (auto it = s_lookups.begin(); it != s_lookups.end();) {
        if (IsDone(*it->result)) {
            it->thread.join();
            it = s_lookups.erase(it);
        } else {
            ++it;
        }
    }
}

// The caller's thread (a worker): a new look-up thread, or no result when
// none may or can start.
std::shared_ptr<LookupResult> StartLookup(const std::wstring& name)
{
    std::lock_guard<std::mutex> hold(s_lookupsLock);
    JoinFinishedLookups();
    if (s_stopping || s_lookups.size() >= MOST_LOOKUPS_UNDER_WAY) return nullptr;
    auto result = std::make_shared<LookupResult>();
    s_lookups.reserve(s_lookups.size() + 1);  // so that keeping the thread cannot fail
    try {
        s_lookups.push_back(Lookup{std::thread(RunLookup, name, result), result});
    } catch (const std::system_error&) {
        return nullptr;
    }
    return result;
}

}  // namespace

std::optional<uint32_t> ResolveTargetName(const std::wstring& name, const std::atomic<bool>& stop)
{
    const std::shared_ptr<LookupResult> result = StartLookup(name);
    if (!result) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + NAME_LOOKUP_LIMIT;
    std::unique_lock<std::mutex> hold(result->lock);
    // In slices, so that a stop is seen while the resolver takes its time.
    while (!result->done && !stop && std::chrono::steady_clock::now() < deadline)
        result->finished.wait_for(hold, STOP_LOOK_INTERVAL, [&] { return result->done; });
    return result->done ? result->address : std::nullopt;
}

void StopTargetLookups()
{
    std::lock_guard<std::mutex> hold(s_lookupsLock);
    s_stopping = true;
    const auto deadline = std::chrono::steady_clock::now() + LOOKUP_EXIT_WAIT;
    for (Lookup& lookup : s_lookups) {
        std::unique_lock<std::mutex> waiting(lookup.result->lock);
        lookup.result->finished.wait_until(waiting, deadline, [&] { return lookup.result->done; });
    }
    JoinFinishedLookups();
}
