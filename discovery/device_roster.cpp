#include "discovery/device_roster.h"

#include <algorithm>

bool NoteDeviceHeard(std::vector<HeardDevice>& devices, const std::string& address,
                     std::chrono::steady_clock::time_point now)
{
    for (HeardDevice& device : devices) {
        if (device.address == address) {
            device.lastHeard = now;
            return false;
        }
    }
    devices.push_back(HeardDevice{address, now});
    return true;
}

bool DropSilentDevices(std::vector<HeardDevice>& devices, std::chrono::steady_clock::time_point now)
{
    const auto silent = [now](const HeardDevice& device) { return now - device.lastHeard >= DEVICE_SILENCE_LIMIT; };
    const auto firstDropped = std::remove_if(devices.begin(), devices.end(), silent);
    const bool anyDropped = firstDropped != devices.end();
    devices.erase(firstDropped, devices.end());
    return anyDropped;
}

std::vector<std::string> DeviceAddresses(const std::vector<HeardDevice>& devices)
{
    std::vector<std::string> addresses;
    addresses.reserve(devices.size());
    for (const HeardDevice& device : devices) addresses.push_back(device.address);
    return addresses;
}

int EntryToChoose(const std::vector<std::string>& entries, const std::optional<std::string>& chosen)
{
    if (entries.empty()) return -1;
    if (chosen) {
        const auto found = std::find(entries.begin(), entries.end(), *chosen);
        if (found != entries.end()) return static_cast<int>(found - entries.begin());
    }
    return 0;
}
