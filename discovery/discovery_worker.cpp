#include "discovery/discovery.h"

#include "app/shared_state.h"

// Placeholder until the discovery worker lands.
void StartUDPDiscovery() {}

void UpdateDeviceCombo() {}
