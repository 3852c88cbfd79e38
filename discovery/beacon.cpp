/*
 * Builds and reads the discovery beacon text and decides which addresses are listed or broadcast
 * to, all as host-order 32-bit addresses with prefix lengths. HostBits gives the mask of a
 * network's host bits, shared by the network test and by DirectedBroadcast. ParseBeacon cuts the
 * text at its first NUL, checks the tag and hands only the text before the next ':' to
 * ParseDottedIPv4. IsListableSource filters a source by address class, then against each own
 * address, then needs it to be a host of one own network.
 */
#include "discovery/beacon.h"

#include <cstring>

#include "app/ipv4_address.h"

namespace {

constexpr int ADDRESS_BITS = 32;
// A network of 31 prefix bits has two hosts and no broadcast address; one of
// 32 is a single host.
constexpr int LONGEST_BROADCAST_PREFIX = 30;
constexpr int POINT_TO_POINT_PREFIX = 31;

// The received bytes up to their first NUL, or all of them.
size_t TextLength(const char* payload, size_t length)
{
    const void* nul = memchr(payload, '\0', length);
    return nul == nullptr ? length : static_cast<size_t>(static_cast<const char*>(nul) - payload);
}

uint32_t HostBits(int prefixLength)
{
    // Shifting 1u by 32 is undefined, so both ends are guarded; e.g. prefix 24 gives (1 << 8) - 1
    // = 0xFF, 0 or less all ones, 32 or more zero.
    return prefixLength <= 0 ? 0xFFFFFFFFu : prefixLength >= ADDRESS_BITS ? 0 : (1u << (ADDRESS_BITS - prefixLength)) - 1;
}

// Whether `address` is another host of the network of `own`.
bool IsHostOfNetwork(uint32_t address, const OwnNetwork& own)
{
    // Prefix 0 would take in every address and 32 has no other host.
    if (own.prefixLength <= 0 || own.prefixLength >= ADDRESS_BITS) return false;
    const uint32_t hostBits = HostBits(own.prefixLength);
    if ((address & ~hostBits) != (own.address & ~hostBits)) return false;
    // A /31 has no network or broadcast address, so both of its addresses count.
    if (own.prefixLength == POINT_TO_POINT_PREFIX) return true;
    const uint32_t host = address & hostBits;
    return host != 0 && host != hostBits;
}

}  // namespace

bool IsAnotherComputersAddress(uint32_t address)
{
    const uint32_t first = address >> 24;
    constexpr uint32_t THIS_NET = 0;
    constexpr uint32_t LOOPBACK_NET = 127;
    constexpr uint32_t FIRST_MULTICAST_NET = 224;
    // Refuses every first byte from 224 through 255.
    return first != THIS_NET && first != LOOPBACK_NET && first < FIRST_MULTICAST_NET;
}

std::string FormatBeacon(const std::string& address, int port)
{
    return BEACON_TAG + address + ":" + std::to_string(port);
}

std::optional<uint32_t> ParseBeacon(const char* payload, size_t length)
{
    // Refused before any byte is looked at.
    if (length > MAX_BEACON_DATAGRAM) return std::nullopt;
    const size_t textLength = TextLength(payload, length);
    // A text shorter than the tag is refused before memcmp could read past it.
    if (textLength < BEACON_TAG_LENGTH || memcmp(payload, BEACON_TAG, BEACON_TAG_LENGTH) != 0) return std::nullopt;

    const char* rest = payload + BEACON_TAG_LENGTH;
    const size_t restLength = textLength - BEACON_TAG_LENGTH;
    const void* separator = memchr(rest, ':', restLength);
    if (separator == nullptr) return std::nullopt;

    const size_t addressLength = static_cast<size_t>(static_cast<const char*>(separator) - rest);
    // "FTRANS::80" hands an empty string; which texts pass is up to ParseDottedIPv4.
    return ParseDottedIPv4(std::string(rest, addressLength));
}

bool IsListableSource(uint32_t source, const std::vector<OwnNetwork>& own)
{
    if (!IsAnotherComputersAddress(source)) return false;
    for (const OwnNetwork& network : own) {
        // Checked first because IsHostOfNetwork would accept this computer's own address.
        if (network.address == source) return false;
    }
    for (const OwnNetwork& network : own) {
        if (IsHostOfNetwork(source, network)) return true;
    }
    return false;
}

std::optional<uint32_t> DirectedBroadcast(uint32_t address, int prefixLength)
{
    if (prefixLength < 0 || prefixLength > LONGEST_BROADCAST_PREFIX) return std::nullopt;
    return address | HostBits(prefixLength);
}

bool BeaconIsDue(std::chrono::steady_clock::duration elapsed)
{
    // The cast truncates, so 4.9 seconds count as 4 and are not due.
    return std::chrono::duration_cast<std::chrono::seconds>(elapsed) >= BEACON_INTERVAL;
}
