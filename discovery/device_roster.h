#pragma once
// The devices a copy currently hears, and the entries of the target box made
// from them and from the targets the user typed. No platform calls.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A device that has not been heard from for this long (six beacons) has gone
// (its program closed, the computer left the network, or the address is no
// longer its own) and leaves the list.
constexpr std::chrono::seconds DEVICE_SILENCE_LIMIT{30};

struct HeardDevice {
    uint32_t address;  // host byte order: where its beacons come from
    std::chrono::steady_clock::time_point lastHeard;
};

// Notes a beacon from `address` heard at `now`. True when the device is new
// to the list (it goes to the end, after those heard before it).
bool NoteDeviceHeard(std::vector<HeardDevice>& devices, uint32_t address, std::chrono::steady_clock::time_point now);

// Drops every device not heard from for DEVICE_SILENCE_LIMIT; the rest keep
// their order. True when any was dropped.
bool DropSilentDevices(std::vector<HeardDevice>& devices, std::chrono::steady_clock::time_point now);

// The dotted addresses of the devices, in the list's order.
std::vector<std::string> DeviceAddressTexts(const std::vector<HeardDevice>& devices);

// The entries of the target box: the targets the user typed and reached
// (kept for the session, in the order kept), then every device heard that is
// not among them, in the order first heard.
std::vector<std::wstring> TargetBoxEntries(const std::vector<std::wstring>& typed, const std::vector<std::string>& heard);

// One step of bringing the box's entries in line with the wanted ones.
struct BoxEdit {
    enum Kind { Remove, Insert } kind;
    size_t index;       // in the box as it is at this step
    std::wstring text;  // of an insertion
};

// The removals and insertions, in order, that turn the entries `shown` into
// `wanted` (each list without repeats). An entry that is in both and keeps
// its order is never touched, so that the box keeps its place and the entry
// the user chose stays chosen while nothing else changes under it.
std::vector<BoxEdit> EditsToShow(const std::vector<std::wstring>& shown, const std::vector<std::wstring>& wanted);
