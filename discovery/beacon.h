#pragma once
// The discovery beacon: the text that every running copy broadcasts to
// announce itself, and the reading of such a text from a datagram.
// No platform calls, so it is tested and fuzzed on its own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Every beacon starts with this tag.
constexpr char BEACON_TAG[] = "FTRANS:";
constexpr size_t BEACON_TAG_LENGTH = sizeof BEACON_TAG - 1;

// The longest datagram a receiver reads; a longer one is dropped whole,
// never cut, so that no beacon is read from part of a bigger datagram.
constexpr size_t MAX_BEACON_DATAGRAM = 255;

// The Send command reads a device entry into a 32-byte buffer. An address
// that could not fit there (with its NUL) cannot be a dotted IPv4 address
// either, so a beacon that carries one is not listed at all.
constexpr size_t MAX_DEVICE_ADDRESS_LENGTH = 31;

// A copy announces itself once this many whole seconds have passed since its
// previous beacon (or since it started).
constexpr std::chrono::seconds BEACON_INTERVAL{5};

// "FTRANS:<address>:<port>".
std::string FormatBeacon(const std::string& address, int port);

// The address that a received datagram of `length` bytes announces, or
// nothing when it is not a beacon. The text is the bytes up to the first NUL;
// it must start with the tag, and the address is what follows the tag up to
// the next ':' (possibly empty; without that ':' it is no beacon). The port
// after it is ignored: transfers always go to the fixed transfer port.
// Datagrams longer than MAX_BEACON_DATAGRAM and addresses longer than
// MAX_DEVICE_ADDRESS_LENGTH give nothing.
std::optional<std::string> ParseBeacon(const char* payload, size_t length);

// The entry under which a beacon is listed, or nothing when it is not
// listed. `announced` is what the beacon carries (see ParseBeacon), `source`
// the address the datagram came from, `ownAddresses` this computer's current
// interface addresses. A beacon that announces loopback or 0.0.0.0 comes from
// a copy that could not find its own address (one that started offline): it
// is listed under the datagram's source, which is where that copy can be
// reached. A copy never lists itself, under any of its addresses, nor lists a
// loopback address.
std::optional<std::string> DeviceEntryFor(const std::string& announced, uint32_t source,
                                          const std::vector<uint32_t>& ownAddresses);

// Where the beacon of an interface address goes: the broadcast address of
// its network, so that each network hears the address by which it reaches
// this computer. Networks of 31 or 32 prefix bits (point-to-point links) have
// no broadcast address and give nothing; no beacon goes there.
std::optional<uint32_t> DirectedBroadcast(uint32_t address, int prefixLength);

// Whether the next beacon is due, `elapsed` after the previous one: only
// whole seconds count, so it is never sent sooner than BEACON_INTERVAL.
bool BeaconIsDue(std::chrono::steady_clock::duration elapsed);
