// The target box: the device list as the user picks from it.

#include "discovery/discovery.h"

#include "app/shared_state.h"

void UpdateDeviceCombo()
{
    SendMessageA(g_hComboTarget, CB_RESETCONTENT, 0, 0);

    EnterCriticalSection(&g_csDevices);
    for (const std::string& address : g_deviceList) {
        SendMessageA(g_hComboTarget, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(address.c_str()));
    }
    const bool anyDevice = !g_deviceList.empty();
    LeaveCriticalSection(&g_csDevices);

    // Every refresh selects the first device, as first heard.
    if (anyDevice) SendMessageA(g_hComboTarget, CB_SETCURSEL, 0, 0);
}
