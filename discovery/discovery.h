#pragma once

// Starts the discovery worker (beacons out, beacons in) and detaches it.
void StartUDPDiscovery();

// Refills the target box from g_deviceList and selects its first entry.
// Window thread only.
void UpdateDeviceCombo();
