// The list of devices heard: order, ageing, the target box's entries and the
// edits that bring the box in line with them.
#include "discovery/device_roster.h"

#include <gtest/gtest.h>

#include "app/ipv4_address.h"

namespace {

using std::chrono::seconds;
using Strings = std::vector<std::string>;
using Entries = std::vector<std::wstring>;

const auto T0 = std::chrono::steady_clock::time_point() + std::chrono::hours(1);

uint32_t Ip(const char* text) { return *ParseDottedIPv4(text); }

TEST(DeviceRoster, KeepsTheOrderFirstHeardAndAgesOutSilentDevices)
{
    const uint32_t a = Ip("10.0.0.1"), b = Ip("10.0.0.2"), c = Ip("10.0.0.3");
    std::vector<HeardDevice> devices;
    EXPECT_TRUE(NoteDeviceHeard(devices, b, T0));
    EXPECT_TRUE(NoteDeviceHeard(devices, a, T0 + seconds(1)));
    EXPECT_TRUE(NoteDeviceHeard(devices, c, T0 + seconds(2)));
    EXPECT_FALSE(NoteDeviceHeard(devices, b, T0 + seconds(3))) << "known: no change";
    EXPECT_EQ(DeviceAddressTexts(devices), (Strings{"10.0.0.2", "10.0.0.1", "10.0.0.3"}));

    // A, last heard at 1 s, falls silent; B and C keep beaconing.
    EXPECT_FALSE(DropSilentDevices(devices, T0 + seconds(30)));
    NoteDeviceHeard(devices, b, T0 + seconds(28));
    NoteDeviceHeard(devices, c, T0 + seconds(29));
    EXPECT_FALSE(DropSilentDevices(devices, T0 + seconds(31) - std::chrono::milliseconds(1)));
    EXPECT_TRUE(DropSilentDevices(devices, T0 + seconds(31)));
    EXPECT_EQ(DeviceAddressTexts(devices), (Strings{"10.0.0.2", "10.0.0.3"}));
    EXPECT_FALSE(DropSilentDevices(devices, T0 + seconds(31)));

    // Heard again, it comes back at the end.
    EXPECT_TRUE(NoteDeviceHeard(devices, a, T0 + seconds(40)));
    EXPECT_EQ(DeviceAddressTexts(devices), (Strings{"10.0.0.2", "10.0.0.3", "10.0.0.1"}));

    // Everyone silent: the list empties.
    EXPECT_TRUE(DropSilentDevices(devices, T0 + seconds(100)));
    EXPECT_TRUE(devices.empty());
}

TEST(TargetBox, TypedTargetsFirstThenDevicesHeardEachOnce)
{
    EXPECT_EQ(TargetBoxEntries({}, {}), Entries{});
    EXPECT_EQ(TargetBoxEntries({}, {"10.0.0.2", "10.0.0.1"}), (Entries{L"10.0.0.2", L"10.0.0.1"}));
    EXPECT_EQ(TargetBoxEntries({L"\u5f20\u4e09\u7684\u7535\u8111", L"10.0.0.1"}, {"10.0.0.2", "10.0.0.1"}),
              (Entries{L"\u5f20\u4e09\u7684\u7535\u8111", L"10.0.0.1", L"10.0.0.2"}))
        << "a typed address that is heard too is listed once, where it was typed";
}

// Applies the edits as the combo box does, checking each index.
Entries Applied(Entries box, const std::vector<BoxEdit>& edits)
{
    for (const BoxEdit& edit : edits) {
        if (edit.kind == BoxEdit::Remove) {
            EXPECT_LT(edit.index, box.size());
            if (edit.index < box.size()) box.erase(box.begin() + static_cast<std::ptrdiff_t>(edit.index));
        } else {
            EXPECT_LE(edit.index, box.size());
            if (edit.index <= box.size()) box.insert(box.begin() + static_cast<std::ptrdiff_t>(edit.index), edit.text);
        }
    }
    return box;
}

// "-2" for a removal at 2, "+1:e" for an insertion of "e" at 1.
std::vector<std::string> Described(const std::vector<BoxEdit>& edits)
{
    std::vector<std::string> described;
    for (const BoxEdit& edit : edits) {
        described.push_back(edit.kind == BoxEdit::Remove ? "-" + std::to_string(edit.index)
                                                         : "+" + std::to_string(edit.index) + ":" +
                                                               std::string(edit.text.begin(), edit.text.end()));
    }
    return described;
}

TEST(TargetBox, EditsTouchOnlyWhatChanged)
{
    const struct {
        const char* what;
        Entries shown;
        Entries wanted;
        size_t edits;
    } cases[] = {
        {"nothing changed", {L"a", L"b"}, {L"a", L"b"}, 0},
        {"into an empty box", {}, {L"a", L"b"}, 2},
        {"one came at the end", {L"a", L"b"}, {L"a", L"b", L"c"}, 1},
        {"one left in the middle", {L"a", L"b", L"c"}, {L"a", L"c"}, 1},
        {"one left, another came", {L"a", L"b", L"c"}, {L"a", L"c", L"d"}, 2},
        {"a typed one at the front", {L"a", L"b"}, {L"t", L"a", L"b"}, 1},
        {"a heard one typed: moved to the front", {L"a", L"b", L"c"}, {L"c", L"a", L"b"}, 2},
        {"an entry from elsewhere goes", {L"a", L"x", L"b"}, {L"a", L"b"}, 1},
        {"all gone", {L"a", L"b"}, {}, 2},
    };
    for (const auto& c : cases) {
        const std::vector<BoxEdit> edits = EditsToShow(c.shown, c.wanted);
        EXPECT_EQ(Applied(c.shown, edits), c.wanted) << c.what;
        EXPECT_EQ(edits.size(), c.edits) << c.what;
    }
    // Entries that stay are never removed and put back, so the one chosen
    // keeps its selection while others come and go around it.
    EXPECT_EQ(Described(EditsToShow({L"a", L"b", L"c", L"d"}, {L"b", L"d", L"e"})),
              (Strings{"-2", "-0", "+2:e"}));
}

}  // namespace
