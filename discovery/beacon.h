#pragma once
// The discovery beacon: the text that every running copy broadcasts to
// announce itself, the reading of such a text from a datagram, and which
// senders of beacons are listed. No platform calls, so it is tested and
// fuzzed on its own.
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

// A copy announces itself once this many whole seconds have passed since its
// previous beacon (or since it started).
constexpr std::chrono::seconds BEACON_INTERVAL{5};

// "FTRANS:<address>:<port>".
std::string FormatBeacon(const std::string& address, int port);

// The address that a received datagram of `length` bytes announces (host
// byte order), or nothing when it is no beacon of a copy. The text is the
// bytes up to the first NUL; it must start with the tag, and the address is
// what follows the tag up to the next ':' (without that ':' it is no
// beacon). Only the strict dotted form counts (app/ipv4_address.h): names,
// control characters, blanks, an empty text and forms such as
// "010.201.024.002" or "0x0a.1.1.1" are no beacon. The port after the ':'
// is ignored: transfers always go to the fixed transfer port. Datagrams
// longer than MAX_BEACON_DATAGRAM give nothing.
std::optional<uint32_t> ParseBeacon(const char* payload, size_t length);

// 0.0.0.0/8 (this network), 127.0.0.0/8 (loopback), and from 224.0.0.0 on
// (multicast, the reserved block and the limited broadcast) are never the
// address of another computer; everything else may be.
bool IsAnotherComputersAddress(uint32_t address);

// One IPv4 address of this computer and the length of its network prefix.
struct OwnNetwork {
    uint32_t address;  // host byte order
    int prefixLength;
};

// Whether the sender of a beacon, the datagram's source address `source`,
// is listed as a device. A device is listed under the address its beacon
// came from, which is where this computer reaches it, never under the
// address the beacon announces: the first release announces one address on
// every network it reaches (on a computer on two networks, the other
// network's address on one of them) and loopback when it started offline,
// and a hostile sender announces anything (a broadcast, multicast or outside
// address). The source must be a host of one of this computer's own networks
// (`own`): not this computer itself, not a network's own or broadcast
// address, nothing from outside. So a beacon with a source forged from
// elsewhere is not listed either, and nothing heard sends files off the
// local networks. Devices behind a router are reached by typing their
// address.
bool IsListableSource(uint32_t source, const std::vector<OwnNetwork>& own);

// Where the beacon of an interface address goes: the broadcast address of
// its network, so that each network hears the address by which it reaches
// this computer. Networks of 31 or 32 prefix bits (point-to-point links) have
// no broadcast address and give nothing; no beacon goes there.
std::optional<uint32_t> DirectedBroadcast(uint32_t address, int prefixLength);

// Whether the next beacon is due, `elapsed` after the previous one: only
// whole seconds count, so it is never sent sooner than BEACON_INTERVAL.
bool BeaconIsDue(std::chrono::steady_clock::duration elapsed);
