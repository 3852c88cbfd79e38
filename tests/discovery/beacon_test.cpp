// Reading and writing the discovery beacon.
#include "discovery/beacon.h"

#include <gtest/gtest.h>

#include <string>

#include "app/constants.h"
#include "app/ipv4_address.h"

namespace {

std::optional<std::string> Parse(const std::string& datagram)
{
    return ParseBeacon(datagram.data(), datagram.size());
}

// A datagram of exactly `size` bytes that is a beacon for "10.0.0.9", padded
// after the port so that only its length decides whether it is read.
std::string PaddedBeacon(size_t size)
{
    std::string datagram = "FTRANS:10.0.0.9:8888";
    datagram.resize(size, 'p');
    return datagram;
}

struct ParseCase {
    const char* what;
    std::string datagram;
    std::optional<std::string> address;  // nothing: not listed
};

class BeaconParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(BeaconParse, GivesTheListedAddressOrNothing)
{
    EXPECT_EQ(Parse(GetParam().datagram), GetParam().address) << GetParam().what;
}

const std::string NUL(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Payloads, BeaconParse,
    ::testing::Values(
        ParseCase{"own beacon format", "FTRANS:192.168.1.20:8888", "192.168.1.20"},
        ParseCase{"the announced port is ignored", "FTRANS:10.0.0.7:1234", "10.0.0.7"},
        ParseCase{"address ends at the first colon", "FTRANS:10.0.0.7:x:y", "10.0.0.7"},
        ParseCase{"nothing after the separator", "FTRANS:10.0.0.7:", "10.0.0.7"},
        ParseCase{"no second colon", "FTRANS:10.0.0.7", std::nullopt},
        ParseCase{"tag only", "FTRANS:", std::nullopt},
        ParseCase{"tag cut short", "FTRANS", std::nullopt},
        ParseCase{"wrong tag", "XFTRANS:10.0.0.7:8888", std::nullopt},
        ParseCase{"tag in lower case", "ftrans:10.0.0.7:8888", std::nullopt},
        ParseCase{"empty datagram", "", std::nullopt},
        ParseCase{"empty address", "FTRANS::8888", ""},
        ParseCase{"address not checked for form", "FTRANS:host name:8888", "host name"},
        ParseCase{"NUL then more bytes", "FTRANS:10.0.0.7:8888" + NUL + "junk:1:2", "10.0.0.7"},
        ParseCase{"NUL before the separator", "FTRANS:10.0.0.7" + NUL + ":8888", std::nullopt},
        ParseCase{"NUL inside the tag", "FTRA" + NUL + "NS:10.0.0.7:8888", std::nullopt},
        ParseCase{"exactly 255 bytes", PaddedBeacon(255), "10.0.0.9"},
        ParseCase{"256 bytes are dropped whole", PaddedBeacon(256), std::nullopt},
        ParseCase{"far longer datagram", PaddedBeacon(4000), std::nullopt},
        ParseCase{"address of 31 characters fits the Send buffer",
                  "FTRANS:" + std::string(31, 'a') + ":8888", std::string(31, 'a')},
        ParseCase{"address of 32 characters would not", "FTRANS:" + std::string(32, 'a') + ":8888",
                  std::nullopt}));

TEST(BeaconFormat, IsTagAddressAndPort)
{
    EXPECT_EQ(FormatBeacon("192.168.1.20", TCP_PORT), "FTRANS:192.168.1.20:8888");
    // The longest dotted address still gives a beacon of at most 27 bytes.
    EXPECT_EQ(FormatBeacon("255.255.255.255", TCP_PORT).size(), 27u);
}

TEST(BeaconFormat, ReadsBackAsItsAddress)
{
    for (const char* address : {"127.0.0.1", "10.0.0.7", "255.255.255.255"}) {
        EXPECT_EQ(Parse(FormatBeacon(address, TCP_PORT)), std::string(address));
    }
}

uint32_t Ip(const char* text) { return *ParseDottedIPv4(text); }

TEST(BeaconEntry, ListsTheAddressThatReachesTheSender)
{
    const std::vector<uint32_t> own = {Ip("10.1.0.5"), Ip("192.168.56.1")};
    const uint32_t peer = Ip("10.1.0.9");
    const struct {
        const char* what;
        std::string announced;
        uint32_t source;
        std::optional<std::string> entry;
    } cases[] = {
        {"an address as announced", "10.1.0.9", peer, "10.1.0.9"},
        {"announced address wins over the source", "10.2.0.3", peer, "10.2.0.3"},
        {"loopback: where it came from", "127.0.0.1", peer, "10.1.0.9"},
        {"any loopback address", "127.8.9.10", peer, "10.1.0.9"},
        {"no address yet: where it came from", "0.0.0.0", peer, "10.1.0.9"},
        {"own beacon on the first network", "10.1.0.5", Ip("10.1.0.5"), std::nullopt},
        {"own beacon on the second network", "192.168.56.1", Ip("192.168.56.1"), std::nullopt},
        {"another's beacon carrying an own address", "192.168.56.1", peer, std::nullopt},
        {"loopback beacon sent from this computer", "127.0.0.1", Ip("10.1.0.5"), std::nullopt},
        {"loopback beacon over loopback", "127.0.0.1", Ip("127.0.0.1"), std::nullopt},
        {"not an address: kept as it stands", "host name", peer, "host name"},
        {"empty: kept as it stands", "", peer, ""},
        {"not an address, from this computer", "host name", Ip("127.0.0.1"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DeviceEntryFor(c.announced, c.source, own), c.entry) << c.what;
    EXPECT_EQ(DeviceEntryFor("127.0.0.1", peer, {}), "10.1.0.9") << "a copy with no address of its own";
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
    for (const auto& c : cases) EXPECT_EQ(DirectedBroadcast(Ip(c.address), c.prefixLength), c.broadcast) << c.address << "/" << c.prefixLength;
}

TEST(BeaconTiming, OnlyWholeSecondsCount)
{
    using namespace std::chrono;
    EXPECT_FALSE(BeaconIsDue(milliseconds(0)));
    EXPECT_FALSE(BeaconIsDue(milliseconds(4999)));
    EXPECT_TRUE(BeaconIsDue(milliseconds(5000)));
    EXPECT_TRUE(BeaconIsDue(milliseconds(5100)));
}

}  // namespace
