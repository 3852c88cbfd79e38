// The target box: the device list as the user picks from it.

#include "discovery/discovery.h"

#include <optional>
#include <string>
#include <vector>

#include "app/child_control.h"
#include "app/shared_state.h"
#include "discovery/device_roster.h"

namespace {

std::vector<std::string> ComboEntries()
{
    std::vector<std::string> entries;
    const LRESULT count = SendMessageA(g_hComboTarget, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) entries.push_back(ComboEntryText(g_hComboTarget, i));
    return entries;
}

// The text of the entry the user has chosen, if any.
std::optional<std::string> ChosenEntry()
{
    const LRESULT index = SendMessageA(g_hComboTarget, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return std::nullopt;
    return ComboEntryText(g_hComboTarget, index);
}

}  // namespace

void UpdateDeviceCombo()
{
    EnterCriticalSection(&g_csDevices);
    const std::vector<std::string> devices = g_deviceList;
    LeaveCriticalSection(&g_csDevices);

    // Unchanged: the box is left alone, so it neither flickers nor loses an
    // open drop-down.
    if (devices == ComboEntries()) return;

    const std::optional<std::string> chosen = ChosenEntry();
    SendMessageA(g_hComboTarget, WM_SETREDRAW, FALSE, 0);
    SendMessageA(g_hComboTarget, CB_RESETCONTENT, 0, 0);
    for (const std::string& address : devices) {
        SendMessageA(g_hComboTarget, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(address.c_str()));
    }
    // The device the user chose stays chosen while it is listed; the first
    // is chosen only when none was, or the chosen one has gone.
    const int choose = EntryToChoose(devices, chosen);
    if (choose >= 0) SendMessageA(g_hComboTarget, CB_SETCURSEL, static_cast<WPARAM>(choose), 0);
    SendMessageA(g_hComboTarget, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(g_hComboTarget, nullptr, TRUE);
}
