/*
 * Keeps the discovery worker's latest device list and a flag for a notice still on its way, both
 * under one mutex. Publishing replaces the list and asks for a notice only when none is pending.
 * Taking the list, or losing a notice, clears the flag.
 */
#include "discovery/heard_devices.h"

#include <mutex>
#include <utility>

namespace {

std::mutex s_lock;
std::vector<std::string> s_addresses;
bool s_noticePending = false;

}  // namespace

bool PublishHeardDevices(std::vector<std::string> addresses)
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_addresses = std::move(addresses);
    if (s_noticePending) return false;
    s_noticePending = true;
    return true;
}

void HeardDevicesNoticeLost()
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_noticePending = false;
}

std::vector<std::string> TakeHeardDevices()
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_noticePending = false;
    return s_addresses;
}

std::vector<std::string> HeardDevices()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return s_addresses;
}
