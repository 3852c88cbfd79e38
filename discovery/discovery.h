#pragma once

// Starts the discovery worker (beacons out, beacons in) and detaches it.
void StartUDPDiscovery();

// Brings the target box in line with g_deviceList when the two differ,
// keeping the entry the user chose while it is listed (otherwise the first).
// Window thread only.
void UpdateDeviceCombo();
