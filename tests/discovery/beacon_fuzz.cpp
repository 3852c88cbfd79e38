// Feeds arbitrary datagrams to the beacon reader: it must never read past the
// datagram, and what it reads must be an address in the strict dotted form
// that a beacon of its own announces the same way. Whatever the address, a
// sender is listed only as another host of this computer's own networks.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/ipv4_address.h"
#include "discovery/beacon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the datagram's bytes, so any read past it is caught.
    char* payload = static_cast<char*>(malloc(size == 0 ? 1 : size));
    if (size > 0) memcpy(payload, data, size);

    const std::optional<uint32_t> address = ParseBeacon(payload, size);
    if (address) {
        if (size > MAX_BEACON_DATAGRAM) abort();
        if (memcmp(payload, BEACON_TAG, BEACON_TAG_LENGTH) != 0) abort();
        const std::string dotted = FormatDottedIPv4(*address);
        if (memcmp(payload + BEACON_TAG_LENGTH, dotted.data(), dotted.size()) != 0) abort();
        const std::string again = FormatBeacon(dotted, 8888);
        if (ParseBeacon(again.data(), again.size()) != address) abort();

        // The announced address taken as a source: listed only inside 10.0.0.0/24, never as 10.0.0.5 itself.
        const std::vector<OwnNetwork> own = {{0x0A000005u, 24}};
        const bool listed = IsListableSource(*address, own);
        const bool inside = (*address & 0xFFFFFF00u) == 0x0A000000u;
        const uint32_t host = *address & 0xFFu;
        if (listed != (inside && host != 0 && host != 0xFF && *address != own[0].address)) abort();
    }
    free(payload);
    return 0;
}
