// Reading and writing dotted-decimal IPv4 addresses.
#include "app/ipv4_address.h"

#include <gtest/gtest.h>

namespace {

TEST(DottedIPv4, ReadsOnlyTheStrictFormAndWritesItBack)
{
    const struct {
        const char* text;
        std::optional<uint32_t> address;
    } cases[] = {
        {"192.168.1.20", 0xC0A80114u},
        {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"10.0.0.7", 0x0A000007u},
        // Forms inet_addr reads as some other address, or as loopback.
        {"127.1", std::nullopt},
        {"0x7f.0.0.1", std::nullopt},
        {"010.0.0.1", std::nullopt},
        {"2130706433", std::nullopt},
        // Not addresses at all.
        {"", std::nullopt},
        {"256.0.0.1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.", std::nullopt},
        {"1..2.3", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"+1.2.3.4", std::nullopt},
        {"1.2.3.1000", std::nullopt},
        {"host name", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDottedIPv4(c.text), c.address) << c.text;
        // Only readable texts are written back, and they must come out exactly as given, with no
        // added zeros or spaces.
        if (c.address) {
            EXPECT_EQ(FormatDottedIPv4(*c.address), c.text);
        }
    }
}

TEST(DottedIPv4, LoopbackAndUnspecifiedAreNoAddressOfAnotherComputer)
{
    // Every text here must parse, since the result is dereferenced without a check.
    for (const char* text : {"127.0.0.1", "127.255.0.9", "0.0.0.0"}) {
        EXPECT_TRUE(IsLoopbackOrUnspecified(*ParseDottedIPv4(text))) << text;
    }
    for (const char* text : {"126.255.255.255", "128.0.0.1", "0.0.0.1", "10.0.0.7"}) {
        EXPECT_FALSE(IsLoopbackOrUnspecified(*ParseDottedIPv4(text))) << text;
    }
}

}  // namespace
