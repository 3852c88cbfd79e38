#include "discovery/beacon.h"

#include <algorithm>
#include <cstring>

#include "app/ipv4_address.h"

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

std::optional<std::string> DeviceEntryFor(const std::string& announced, uint32_t source,
                                          const std::vector<uint32_t>& ownAddresses)
{
    const std::optional<uint32_t> numeric = ParseDottedIPv4(announced);
    uint32_t reachedAt = 0;
    std::string entry = announced;
    if (numeric && !IsLoopbackOrUnspecified(*numeric)) {
        reachedAt = *numeric;
    } else if (numeric) {
        reachedAt = source;
        entry = FormatDottedIPv4(source);
    } else {
        // Not an address text: listed as it stands, as before (a connect to
        // it fails with the usual message), unless it comes from ourselves.
        reachedAt = source;
    }
    if (IsLoopbackOrUnspecified(reachedAt)) return std::nullopt;
    if (std::find(ownAddresses.begin(), ownAddresses.end(), reachedAt) != ownAddresses.end()) return std::nullopt;
    return entry;
}

std::optional<uint32_t> DirectedBroadcast(uint32_t address, int prefixLength)
{
    constexpr int ADDRESS_BITS = 32;
    constexpr int LONGEST_BROADCAST_PREFIX = 30;
    if (prefixLength < 0 || prefixLength > LONGEST_BROADCAST_PREFIX) return std::nullopt;
    const uint32_t hostBits = prefixLength == 0 ? 0xFFFFFFFFu : (1u << (ADDRESS_BITS - prefixLength)) - 1;
    return address | hostBits;
}

bool BeaconIsDue(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration_cast<std::chrono::seconds>(elapsed) >= BEACON_INTERVAL;
}
