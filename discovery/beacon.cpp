#include "discovery/beacon.h"

#include <cstring>

// The received bytes up to their first NUL, or all of them.
static size_t TextLength(const char* payload, size_t length)
{
    const void* nul = memchr(payload, '\0', length);
    return nul == nullptr ? length : static_cast<size_t>(static_cast<const char*>(nul) - payload);
}

std::string FormatBeacon(const std::string& address, int port)
{
    return BEACON_TAG + address + ":" + std::to_string(port);
}

std::optional<std::string> ParseBeacon(const char* payload, size_t length)
{
    if (length > MAX_BEACON_DATAGRAM) return std::nullopt;
    const size_t textLength = TextLength(payload, length);
    if (textLength < BEACON_TAG_LENGTH || memcmp(payload, BEACON_TAG, BEACON_TAG_LENGTH) != 0) return std::nullopt;

    const char* rest = payload + BEACON_TAG_LENGTH;
    const size_t restLength = textLength - BEACON_TAG_LENGTH;
    const void* separator = memchr(rest, ':', restLength);
    if (separator == nullptr) return std::nullopt;

    const size_t addressLength = static_cast<size_t>(static_cast<const char*>(separator) - rest);
    if (addressLength > MAX_DEVICE_ADDRESS_LENGTH) return std::nullopt;
    return std::string(rest, addressLength);
}

bool BeaconIsDue(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration_cast<std::chrono::seconds>(elapsed) >= BEACON_INTERVAL;
}
