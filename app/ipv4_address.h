#pragma once
// IPv4 addresses as the program writes them (dotted decimal, as inet_ntoa
// does) and as numbers in host byte order. No platform calls.
#include <cstdint>
#include <optional>
#include <string>

// The address that a strict dotted-decimal text names: four decimal numbers
// of 0 to 255, one to three digits each, no leading zeros, no sign, nothing
// before or after. Anything else gives nothing. Strict on purpose: Winsock's
// inet_addr also reads forms such as "127.1" or "0x7f.0.0.1" (and "010" as
// octal), under which a text that looks like one address names another.
std::optional<uint32_t> ParseDottedIPv4(const std::string& text);

std::string FormatDottedIPv4(uint32_t address);

// 127.0.0.0/8 (this computer itself) or 0.0.0.0 (no address yet): never an
// address by which another computer reaches this one.
bool IsLoopbackOrUnspecified(uint32_t address);
