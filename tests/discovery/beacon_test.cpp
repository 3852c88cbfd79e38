// Reading and writing the discovery beacon.
#include "discovery/beacon.h"

#include <gtest/gtest.h>

#include <string>

#include "app/constants.h"
#include "app/ipv4_address.h"

namespace {

std::optional<uint32_t> Parse(const std::string& datagram)
{
    return ParseBeacon(datagram.data(), datagram.size());
}

// Only for literals that parse: an invalid one would dereference an empty optional.
uint32_t Ip(const char* text) { return *ParseDottedIPv4(text); }

// A datagram of exactly `size` bytes that is a beacon for "10.0.0.9", padded
// after the port so that only its length decides whether it is read.
std::string PaddedBeacon(size_t size)
{
    // The beacon is 20 bytes; resize pads it with 'p' to the size asked, and each size used is
    // above 20.
    std::string datagram = "FTRANS:10.0.0.9:8888";
    datagram.resize(size, 'p');
    return datagram;
}

struct ParseCase {
    const char* what;
    std::string datagram;
    // nullopt expected means the datagram is not a beacon.
    std::optional<uint32_t> address;  // nothing: no beacon
};

class BeaconParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(BeaconParse, GivesTheAnnouncedAddressOrNothing)
{
    EXPECT_EQ(Parse(GetParam().datagram), GetParam().address) << GetParam().what;
}

// One NUL byte as a string; a "\0" literal would end the C string, while joining std::strings
// keeps the byte.
const std::string NUL(1, '\0');

// Cases cover a tag that must match exactly and in case, an address that ends at the next colon
// and must be in strict dotted form (no leading zeros, hex, short forms or blanks), a port that is
// never read, bytes after a NUL past the separator that are ignored, and a length limit where 255
// bytes are read and 256 are dropped though they begin the same.
INSTANTIATE_TEST_SUITE_P(
    Payloads, BeaconParse,
    ::testing::Values(
        ParseCase{"own beacon format", "FTRANS:192.168.1.20:8888", Ip("192.168.1.20")},
        ParseCase{"the announced port is ignored", "FTRANS:10.0.0.7:1234", Ip("10.0.0.7")},
        ParseCase{"address ends at the first colon", "FTRANS:10.0.0.7:x:y", Ip("10.0.0.7")},
        ParseCase{"nothing after the separator", "FTRANS:10.0.0.7:", Ip("10.0.0.7")},
        ParseCase{"loopback is an address (a copy that started offline)", "FTRANS:127.0.0.1:8888", Ip("127.0.0.1")},
        ParseCase{"no second colon", "FTRANS:10.0.0.7", std::nullopt},
        ParseCase{"tag only", "FTRANS:", std::nullopt},
        ParseCase{"tag cut short", "FTRANS", std::nullopt},
        ParseCase{"wrong tag", "XFTRANS:10.0.0.7:8888", std::nullopt},
        ParseCase{"tag in lower case", "ftrans:10.0.0.7:8888", std::nullopt},
        ParseCase{"empty datagram", "", std::nullopt},
        ParseCase{"empty address", "FTRANS::8888", std::nullopt},
        ParseCase{"words", "FTRANS:hello world:8888", std::nullopt},
        ParseCase{"Chinese words (UTF-8)", "FTRANS:\xe6\x81\xb6\xe6\x84\x8f\xe8\xae\xbe\xe5\xa4\x87\xe5\x90\x8d:8888", std::nullopt},
        ParseCase{"Chinese words (code page 936)", "FTRANS:\xb6\xf1\xd2\xe2\xc9\xe8\xb1\xb8\xc3\xfb:8888", std::nullopt},
        ParseCase{"control characters", "FTRANS:10.0.0.7\r\n\x1b[2J:8888", std::nullopt},
        ParseCase{"leading zeros", "FTRANS:010.201.024.002:8888", std::nullopt},
        ParseCase{"hexadecimal part", "FTRANS:0x0a.1.1.1:8888", std::nullopt},
        ParseCase{"short form", "FTRANS:127.1:8888", std::nullopt},
        ParseCase{"blank before", "FTRANS: 10.0.0.5:8888", std::nullopt},
        ParseCase{"blank after", "FTRANS:10.0.0.5 :8888", std::nullopt},
        ParseCase{"NUL then more bytes", "FTRANS:10.0.0.7:8888" + NUL + "junk:1:2", Ip("10.0.0.7")},
        ParseCase{"NUL before the separator", "FTRANS:10.0.0.7" + NUL + ":8888", std::nullopt},
        ParseCase{"NUL inside the tag", "FTRA" + NUL + "NS:10.0.0.7:8888", std::nullopt},
        ParseCase{"exactly 255 bytes", PaddedBeacon(255), Ip("10.0.0.9")},
        ParseCase{"256 bytes are dropped whole", PaddedBeacon(256), std::nullopt},
        ParseCase{"far longer datagram", PaddedBeacon(4000), std::nullopt},
        ParseCase{"long text before the colon", "FTRANS:" + std::string(200, '1') + ":8888", std::nullopt}));

TEST(BeaconFormat, IsTagAddressAndPort)
{
    EXPECT_EQ(FormatBeacon("192.168.1.20", TCP_PORT), "FTRANS:192.168.1.20:8888");
    // The longest dotted address still gives a beacon of at most 27 bytes.
    EXPECT_EQ(FormatBeacon("255.255.255.255", TCP_PORT).size(), 27u);
}

TEST(BeaconFormat, ReadsBackAsItsAddress)
{
    for (const char* address : {"127.0.0.1", "10.0.0.7", "255.255.255.255"}) {
        // Each formatted beacon must parse back to the address it was made from.
        EXPECT_EQ(Parse(FormatBeacon(address, TCP_PORT)), Ip(address));
    }
}

// Own networks are address and prefix length. A source is listed only inside one, and never as
// this computer's address or the network's own or broadcast address.
TEST(BeaconSource, OnlyOtherHostsOfTheOwnNetworksAreListed)
{
    // A /31 is a two-host link, so its other end is listed; a /32 has no other host at all.
    const std::vector<OwnNetwork> own = {{Ip("10.1.0.5"), 24}, {Ip("192.168.56.1"), 24}, {Ip("172.16.0.1"), 31},
                                         {Ip("10.9.9.9"), 32}};
    const struct {
        const char* what;
        const char* source;
        bool listed;
    } cases[] = {
        {"a host of the first network", "10.1.0.9", true},
        {"a host of the second network", "192.168.56.200", true},
        {"the other end of a two-host link", "172.16.0.0", true},
        {"this computer on the first network", "10.1.0.5", false},
        {"this computer on the second network", "192.168.56.1", false},
        {"the network's own address", "10.1.0.0", false},
        {"the network's broadcast address", "10.1.0.255", false},
        {"another network, not this computer's", "10.2.0.3", false},
        {"beside a single-host address", "10.9.9.8", false},
        {"outside", "8.8.8.8", false},
        {"loopback", "127.0.0.1", false},
        {"this network", "0.0.0.0", false},
        {"multicast", "224.0.0.1", false},
        {"the limited broadcast", "255.255.255.255", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsListableSource(Ip(c.source), own), c.listed) << c.what;
    // With an empty list of own networks, no source is listed.
    EXPECT_FALSE(IsListableSource(Ip("10.1.0.9"), {})) << "a computer without an address lists nobody";
    EXPECT_TRUE(IsListableSource(Ip("10.200.3.4"), {{Ip("10.201.0.1"), 8}}));
}

TEST(BeaconSource, AnotherComputersAddress)
{
    // Link-local 169.254.x.x counts as another computer; 0/8, loopback 127/8, multicast 224/4,
    // 240/4 and the limited broadcast do not.
    for (const char* address : {"1.0.0.0", "10.0.0.1", "126.255.255.255", "128.0.0.0", "169.254.1.2", "223.255.255.255"})
        EXPECT_TRUE(IsAnotherComputersAddress(Ip(address))) << address;
    for (const char* address : {"0.0.0.0", "0.1.2.3", "127.0.0.1", "127.8.9.10", "224.0.0.1", "239.255.255.250",
                                "240.0.0.1", "255.255.255.255"})
        EXPECT_FALSE(IsAnotherComputersAddress(Ip(address))) << address;
}

TEST(BeaconDestination, IsTheBroadcastAddressOfTheNetwork)
{
    const struct {
        const char* address;
        int prefixLength;
        std::optional<uint32_t> broadcast;
    } cases[] = {
        {"192.168.1.20", 24, Ip("192.168.1.255")},
        {"10.201.7.3", 16, Ip("10.201.255.255")},
        {"172.16.5.1", 12, Ip("172.31.255.255")},
        {"10.0.0.1", 8, Ip("10.255.255.255")},
        {"192.168.1.5", 30, Ip("192.168.1.7")},
        {"10.0.0.1", 0, Ip("255.255.255.255")},
        {"192.168.1.4", 31, std::nullopt},
        {"192.168.1.4", 32, std::nullopt},
    };
    // The address and prefix are printed with a failing case.
    for (const auto& c : cases) EXPECT_EQ(DirectedBroadcast(Ip(c.address), c.prefixLength), c.broadcast) << c.address << "/" << c.prefixLength;
}

TEST(BeaconTiming, OnlyWholeSecondsCount)
{
    using namespace std::chrono;
    // Due only from 5000 ms on, inclusive: 4999 ms is not yet due.
    EXPECT_FALSE(BeaconIsDue(milliseconds(0)));
    EXPECT_FALSE(BeaconIsDue(milliseconds(4999)));
    EXPECT_TRUE(BeaconIsDue(milliseconds(5000)));
    EXPECT_TRUE(BeaconIsDue(milliseconds(5100)));
}

}  // namespace
