/*
 * Keeps the heard devices in first-heard order, refreshing or dropping them by time, and builds
 * the target box from them. The worker mutates the list with NoteDeviceHeard and
 * DropSilentDevices, DeviceAddressTexts turns it into dotted texts, TargetBoxEntries merges those
 * after the typed targets, and EditsToShow turns the box's current entries into that list with the
 * fewest moves it finds.
 */
#include "discovery/device_roster.h"

#include <algorithm>
#include <set>

#include "app/ipv4_address.h"

bool NoteDeviceHeard(std::vector<HeardDevice>& devices, uint32_t address, std::chrono::steady_clock::time_point now)
{
    for (HeardDevice& device : devices) {
        if (device.address == address) {
            device.lastHeard = now;
            // A known device keeps its place; only its time moves.
            return false;
        }
    }
    devices.push_back(HeardDevice{address, now});
    return true;
}

bool DropSilentDevices(std::vector<HeardDevice>& devices, std::chrono::steady_clock::time_point now)
{
    // Silent at exactly the limit too.
    const auto silent = [now](const HeardDevice& device) { return now - device.lastHeard >= DEVICE_SILENCE_LIMIT; };
    // remove_if keeps the survivors' order.
    const auto firstDropped = std::remove_if(devices.begin(), devices.end(), silent);
    const bool anyDropped = firstDropped != devices.end();
    devices.erase(firstDropped, devices.end());
    return anyDropped;
}

std::vector<std::string> DeviceAddressTexts(const std::vector<HeardDevice>& devices)
{
    std::vector<std::string> texts;
    texts.reserve(devices.size());
    for (const HeardDevice& device : devices) texts.push_back(FormatDottedIPv4(device.address));
    return texts;
}

std::vector<std::wstring> TargetBoxEntries(const std::vector<std::wstring>& typed, const std::vector<std::string>& heard)
{
    std::vector<std::wstring> entries;
    std::set<std::wstring> listed;
    for (const std::wstring& target : typed) {
        // A repeat is skipped, so a heard address equal to a typed target stays at the typed
        // place.
        if (listed.insert(target).second) entries.push_back(target);
    }
    for (const std::string& address : heard) {
        // Dotted addresses are ASCII: each byte is its character.
        std::wstring entry(address.begin(), address.end());
        if (listed.insert(entry).second) entries.push_back(entry);
    }
    return entries;
}

std::vector<BoxEdit> EditsToShow(const std::vector<std::wstring>& shown, const std::vector<std::wstring>& wanted)
{
    std::vector<BoxEdit> edits;
    const std::set<std::wstring> wantedSet(wanted.begin(), wanted.end());
    std::vector<std::wstring> box;
    // First away with what is no longer wanted, from the end so that the
    // indices of the removals still to come stay right.
    for (size_t i = shown.size(); i-- > 0;) {
        // Shown A B C with wanted C: removes index 1, then 0.
        if (wantedSet.count(shown[i]) == 0) edits.push_back(BoxEdit{BoxEdit::Remove, i, std::wstring()});
    }
    for (const std::wstring& entry : shown) {
        // The box as it stands after the removals, for the indices below.
        if (wantedSet.count(entry) != 0) box.push_back(entry);
    }
    // Then each wanted entry at its place: one that stands later (out of
    // order) is taken from there, a missing one inserted.
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (i < box.size() && box[i] == wanted[i]) continue;
        // Searches only from i on; min keeps the start within the box.
        const auto later = std::find(box.begin() + static_cast<std::ptrdiff_t>(std::min(i, box.size())), box.end(), wanted[i]);
        if (later != box.end()) {
            // Box B A, wanted A B: at i 0, A is removed from 1 and inserted at 0, giving A B.
            edits.push_back(BoxEdit{BoxEdit::Remove, static_cast<size_t>(later - box.begin()), std::wstring()});
            box.erase(later);
        }
        // Entries before i already match wanted, so i never exceeds the box's size.
        edits.push_back(BoxEdit{BoxEdit::Insert, i, wanted[i]});
        box.insert(box.begin() + static_cast<std::ptrdiff_t>(i), wanted[i]);
    }
    return edits;
}
