#pragma once
// The discovery beacon: the text that every running copy broadcasts to
// announce itself, and the reading of such a text from a datagram.
// No platform calls, so it is tested and fuzzed on its own.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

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

// Whether the next beacon is due, `elapsed` after the previous one: only
// whole seconds count, so it is never sent sooner than BEACON_INTERVAL.
bool BeaconIsDue(std::chrono::steady_clock::duration elapsed);
