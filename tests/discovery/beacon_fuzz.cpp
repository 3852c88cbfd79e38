// Feeds arbitrary datagrams to the beacon reader: it must never read past the
// datagram, and whatever it lists must be a short address that a beacon of its
// own would announce the same way. The entry it becomes is never a loopback
// or an own address, and an address text that reads as one writes back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/ipv4_address.h"
#include "discovery/beacon.h"

// The entry a listed address becomes must be no address of this computer.
static void CheckEntry(const std::string& address)
{
    const uint32_t source = 0x0A000009u;                  // 10.0.0.9
    const std::vector<uint32_t> own = {0x0A000005u};      // 10.0.0.5
    const std::optional<uint32_t> numeric = ParseDottedIPv4(address);
    if (numeric && FormatDottedIPv4(*numeric) != address) abort();
    const std::optional<std::string> entry = DeviceEntryFor(address, source, own);
    if (!entry) return;
    const std::optional<uint32_t> listed = ParseDottedIPv4(*entry);
    if (listed && (IsLoopbackOrUnspecified(*listed) || *listed == own[0])) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the datagram's bytes, so any read past it is caught.
    char* payload = static_cast<char*>(malloc(size == 0 ? 1 : size));
    if (size > 0) memcpy(payload, data, size);

    const std::optional<std::string> address = ParseBeacon(payload, size);
    if (address) {
        if (size > MAX_BEACON_DATAGRAM) abort();
        if (address->size() > MAX_DEVICE_ADDRESS_LENGTH) abort();
        if (address->find(':') != std::string::npos || address->find('\0') != std::string::npos) abort();
        if (memcmp(payload, BEACON_TAG, BEACON_TAG_LENGTH) != 0) abort();
        const std::string again = FormatBeacon(*address, 8888);
        if (ParseBeacon(again.data(), again.size()) != address) abort();
        CheckEntry(*address);
    }
    free(payload);
    return 0;
}
