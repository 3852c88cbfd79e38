#pragma once
// The devices heard, as the discovery worker last published them for the
// window thread: a copy under a lock, and one notice at a time to the window.
#include <string>
#include <vector>

// Discovery worker: publishes the dotted addresses heard, in order. True when
// the window is to be told (WM_UPDATE_DEVICES): it has taken every earlier
// notice. While one is still on its way the new list just replaces the old,
// so a busy network never fills the window's queue.
bool PublishHeardDevices(std::vector<std::string> addresses);

// Discovery worker: the notice that PublishHeardDevices asked for could not
// be posted; the next publication asks again.
void HeardDevicesNoticeLost();

// Window thread: the list as last published; any notice on its way is taken.
std::vector<std::string> TakeHeardDevices();

// Window thread: the list as last published, leaving any notice on its way.
std::vector<std::string> HeardDevices();
