// The list of devices heard: order, ageing, and the entry kept chosen.
#include "discovery/device_roster.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;
using Strings = std::vector<std::string>;

const auto T0 = std::chrono::steady_clock::time_point() + std::chrono::hours(1);

TEST(DeviceRoster, KeepsTheOrderFirstHeardAndAgesOutSilentDevices)
{
    std::vector<HeardDevice> devices;
    EXPECT_TRUE(NoteDeviceHeard(devices, "B", T0));
    EXPECT_TRUE(NoteDeviceHeard(devices, "A", T0 + seconds(1)));
    EXPECT_TRUE(NoteDeviceHeard(devices, "C", T0 + seconds(2)));
    EXPECT_FALSE(NoteDeviceHeard(devices, "B", T0 + seconds(3))) << "known: no change";
    EXPECT_EQ(DeviceAddresses(devices), (Strings{"B", "A", "C"}));

    // A, last heard at 1 s, falls silent; B and C keep beaconing.
    EXPECT_FALSE(DropSilentDevices(devices, T0 + seconds(30)));
    NoteDeviceHeard(devices, "B", T0 + seconds(28));
    NoteDeviceHeard(devices, "C", T0 + seconds(29));
    EXPECT_FALSE(DropSilentDevices(devices, T0 + seconds(31) - std::chrono::milliseconds(1)));
    EXPECT_TRUE(DropSilentDevices(devices, T0 + seconds(31)));
    EXPECT_EQ(DeviceAddresses(devices), (Strings{"B", "C"}));
    EXPECT_FALSE(DropSilentDevices(devices, T0 + seconds(31)));

    // Heard again, it comes back at the end.
    EXPECT_TRUE(NoteDeviceHeard(devices, "A", T0 + seconds(40)));
    EXPECT_EQ(DeviceAddresses(devices), (Strings{"B", "C", "A"}));

    // Everyone silent: the list empties.
    EXPECT_TRUE(DropSilentDevices(devices, T0 + seconds(100)));
    EXPECT_TRUE(devices.empty());
}

TEST(DeviceRoster, TheChosenEntryStaysChosenWhileListed)
{
    const Strings three = {"B", "A", "C"};
    EXPECT_EQ(EntryToChoose(three, std::string("C")), 2);
    EXPECT_EQ(EntryToChoose(three, std::string("B")), 0);
    EXPECT_EQ(EntryToChoose(three, std::nullopt), 0) << "nothing chosen yet: the first";
    EXPECT_EQ(EntryToChoose(three, std::string("D")), 0) << "the chosen one left: the first";
    EXPECT_EQ(EntryToChoose({}, std::string("B")), -1);
    EXPECT_EQ(EntryToChoose({}, std::nullopt), -1);
}

}  // namespace
