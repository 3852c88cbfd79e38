// What the user types into the target box.
#include "discovery/target_text.h"

#include <gtest/gtest.h>

#include "app/ipv4_address.h"

namespace {

// One row of the table: the text as typed, the kind it must be read as, and the text the reader
// must give back. That text is trimmed and folded to ASCII where the rows show it (full-width
// "ｈｏｓｔ" gives "host"), and is otherwise the typed text unchanged, even for a malformed entry.
struct TypedCase {
    const char* what;
    std::wstring typed;
    TypedTarget::Kind kind;
    std::wstring text;  // as looked up or listed
};

// Parameterised fixture with no state of its own; KindAndText runs once for each TypedCase row
// listed below.
class TypedTargetRead : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedTargetRead, KindAndText)
{
    const TypedCase& c = GetParam();
    const TypedTarget got = ReadTypedTarget(c.typed);
    // Each expectation carries c.what, so a failure names its row among the many in one run.
    EXPECT_EQ(got.kind, c.kind) << c.what;
    EXPECT_EQ(got.text, c.text) << c.what;
    if (c.kind == TypedTarget::Address) {
        // The expected text of an address row is ASCII digits and dots, so narrowing each wchar_t
        // unit to char keeps it intact.
        std::string ascii(c.text.begin(), c.text.end());
        EXPECT_EQ(got.address, ParseDottedIPv4(ascii)) << c.what;
    } else {
        EXPECT_FALSE(got.address) << c.what;
    }
}

// Short aliases for the four kinds, so each row of the table below stays readable on one line.
const TypedTarget::Kind EMPTY = TypedTarget::Empty, ADDRESS = TypedTarget::Address, NAME = TypedTarget::Name,
                        MALFORMED = TypedTarget::Malformed;

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedTargetRead,
    ::testing::Values(
        TypedCase{"nothing", L"", EMPTY, L""},
        TypedCase{"blanks only", L" \t\u3000", EMPTY, L""},
        TypedCase{"an address", L"192.168.1.20", ADDRESS, L"192.168.1.20"},
        TypedCase{"blanks around go", L"  10.0.0.5\t", ADDRESS, L"10.0.0.5"},
        TypedCase{"full-width digits and stops of an input method",
                  L"\uff11\uff19\uff12\uff0e\uff11\uff16\uff18\u3002\uff11\uff0e\uff12\uff10", ADDRESS,
                  L"192.168.1.20"},
        TypedCase{"an outside address is the user's to choose", L"8.8.8.8", ADDRESS, L"8.8.8.8"},
        TypedCase{"loopback", L"127.0.0.1", MALFORMED, L"127.0.0.1"},
        TypedCase{"unspecified", L"0.0.0.0", MALFORMED, L"0.0.0.0"},
        TypedCase{"the broadcast", L"255.255.255.255", MALFORMED, L"255.255.255.255"},
        TypedCase{"multicast", L"224.0.0.1", MALFORMED, L"224.0.0.1"},
        TypedCase{"leading zeros", L"010.201.024.002", MALFORMED, L"010.201.024.002"},
        TypedCase{"a part too big", L"192.168.1.256", MALFORMED, L"192.168.1.256"},
        TypedCase{"three parts", L"192.168.1", MALFORMED, L"192.168.1"},
        TypedCase{"five parts", L"1.2.3.4.5", MALFORMED, L"1.2.3.4.5"},
        TypedCase{"short form", L"127.1", MALFORMED, L"127.1"},
        TypedCase{"one number", L"2130706433", MALFORMED, L"2130706433"},
        TypedCase{"hexadecimal", L"0x0a.1.1.1", MALFORMED, L"0x0a.1.1.1"},
        TypedCase{"hexadecimal number", L"0xC0A80114", MALFORMED, L"0xC0A80114"},
        TypedCase{"a port", L"10.0.0.5:8888", MALFORMED, L"10.0.0.5:8888"},
        TypedCase{"a computer name", L"host2", NAME, L"host2"},
        TypedCase{"a full name", L"pc-7.office.example.", NAME, L"pc-7.office.example."},
        TypedCase{"underscore", L"DESKTOP_7", NAME, L"DESKTOP_7"},
        TypedCase{"a Chinese name", L"\u5f20\u4e09\u7684\u7535\u8111", NAME, L"\u5f20\u4e09\u7684\u7535\u8111"},
        TypedCase{"full-width letters", L"\uff48\uff4f\uff53\uff54", NAME, L"host"},
        TypedCase{"a name with a number label", L"pc.1", NAME, L"pc.1"},
        TypedCase{"a blank inside", L"my pc", MALFORMED, L"my pc"},
        TypedCase{"a control character", L"pc\x1b", MALFORMED, L"pc\x1b"},
        TypedCase{"punctuation", L"pc!", MALFORMED, L"pc!"},
        TypedCase{"a path", L"\\\\pc\\share", MALFORMED, L"\\\\pc\\share"},
        TypedCase{"a web address", L"http://pc/", MALFORMED, L"http://pc/"},
        TypedCase{"an empty label", L"pc..lan", MALFORMED, L"pc..lan"},
        TypedCase{"starts with a dot", L".pc", MALFORMED, L".pc"},
        TypedCase{"a hyphen at a label's start", L"-pc", MALFORMED, L"-pc"},
        TypedCase{"a hyphen at a label's end", L"pc-.lan", MALFORMED, L"pc-.lan"},
        TypedCase{"a label of 63", std::wstring(63, L'a'), NAME, std::wstring(63, L'a')},
        TypedCase{"a label of 64", std::wstring(64, L'a'), MALFORMED, std::wstring(64, L'a')},
        TypedCase{"a name of 253", std::wstring(63, L'a') + L"." + std::wstring(63, L'b') + L"." +
                                       std::wstring(63, L'c') + L"." + std::wstring(61, L'd'),
                  NAME, std::wstring(63, L'a') + L"." + std::wstring(63, L'b') + L"." + std::wstring(63, L'c') + L"." +
                            std::wstring(61, L'd')},
        TypedCase{"a name of 254", std::wstring(63, L'a') + L"." + std::wstring(63, L'b') + L"." +
                                       std::wstring(63, L'c') + L"." + std::wstring(62, L'd'),
                  MALFORMED, std::wstring(63, L'a') + L"." + std::wstring(63, L'b') + L"." + std::wstring(63, L'c') +
                                 L"." + std::wstring(62, L'd')}));

}  // namespace
