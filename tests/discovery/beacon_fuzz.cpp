// Feeds arbitrary datagrams to the beacon reader: it must never read past the
// datagram, and whatever it lists must be a short address that a beacon of its
// own would announce the same way.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "discovery/beacon.h"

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
    }
    free(payload);
    return 0;
}
