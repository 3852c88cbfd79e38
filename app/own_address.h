#pragma once
// This computer's own IPv4 addresses, read anew at every call so that an
// address that arrives late (a DHCP lease, Wi-Fi connecting after log-on) or
// goes is followed.
#include <cstdint>
#include <string>
#include <vector>

struct InterfaceAddress {
    uint32_t address;        // host byte order
    int prefixLength;        // bits of the network part
    unsigned long interfaceIndex;
};

// The usable IPv4 addresses of the interfaces that are up, in the order the
// system lists them, leaving out the loopback interface and any loopback or
// unspecified address. Empty when the computer has no network, or the list
// cannot be read.
std::vector<InterfaceAddress> GetInterfaceAddresses();

// The address by which other devices on the local network, a phone for
// instance, reach this computer: the one of the interface that holds the
// default route; without a default route the first interface address; with
// no address at all "127.0.0.1".
std::string GetOwnAddress();
