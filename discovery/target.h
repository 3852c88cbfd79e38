#pragma once
// The target of a batch as the user gives it in the target box: a listed
// device, or an address or computer name typed there.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

struct SendTarget {
    std::wstring text;                // as the box shows it: an address or a computer name
    std::optional<uint32_t> address;  // host byte order; known already for a listed device or a typed address
};

// Window thread, at Send: the target chosen or typed, or nothing once the
// user has been told in a box owned by `owner` what is missing or malformed.
// A name comes without its address: the send worker looks it up.
std::optional<SendTarget> TakeSendTarget(HWND owner);

// Any worker thread (the send worker, before it connects): the address of a
// typed computer name, found within NAME_LOOKUP_LIMIT; nothing when the name
// does not resolve in time (or only to addresses no other computer has, such
// as loopback), or as soon as `stop` is set (the batch was stopped). The
// look-up itself runs on a thread of its own, which the caller stops
// waiting for at the limit or the stop; see StopTargetLookups.
std::optional<uint32_t> ResolveTargetName(const std::wstring& name, const std::atomic<bool>& stop);

// Window thread, once a batch's connection to `target` stands: a typed
// target stays listed in the target box for the rest of the session,
// whatever beacons do, and is chosen there (unless the user has typed
// something else meanwhile). Any target may be given: a device heard is
// listed while it is heard and is not kept.
void KeepTypedTarget(const SendTarget& target, uint32_t address);

// Window thread: the box saying that the typed name `typed` did not resolve.
void ShowTargetNotFound(HWND owner, const std::wstring& typed);

// Window thread, at exit (no worker that may still ask for a look-up left):
// joins the look-up threads, waiting at most LOOKUP_EXIT_WAIT for those
// still in the system's resolver. A look-up that the resolver holds longer
// (a name server that does not answer; the system gives up after its own
// time-outs) is left to the end of the process: it touches nothing but its
// own result, which lives as long as the process.
void StopTargetLookups();
