#pragma once
// The devices a copy currently hears, and which of them the target box
// shows chosen. No platform calls.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A device that has not been heard from for this long (six beacons) has gone
// (its program closed, the computer left the network, or the address is no
// longer its own) and leaves the list.
constexpr std::chrono::seconds DEVICE_SILENCE_LIMIT{30};

struct HeardDevice {
    std::string address;
    std::chrono::steady_clock::time_point lastHeard;
};

// Notes a beacon for `address` heard at `now`. True when the device is new to
// the list (it goes to the end, after those heard before it).
bool NoteDeviceHeard(std::vector<HeardDevice>& devices, const std::string& address,
                     std::chrono::steady_clock::time_point now);

// Drops every device not heard from for DEVICE_SILENCE_LIMIT; the rest keep
// their order. True when any was dropped.
bool DropSilentDevices(std::vector<HeardDevice>& devices, std::chrono::steady_clock::time_point now);

std::vector<std::string> DeviceAddresses(const std::vector<HeardDevice>& devices);

// The entry to choose after the box is filled with `entries`: the one the
// user had chosen (`chosen`, by its text) while it is still listed, otherwise
// the first; -1 for an empty box.
int EntryToChoose(const std::vector<std::string>& entries, const std::optional<std::string>& chosen);
