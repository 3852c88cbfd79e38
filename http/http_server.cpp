#include "http/http_server.h"

#include "app/shared_state.h"

// Placeholder until the download server lands.
void StartHttpServer() {}

void StopHttpServer() { g_httpRunning = false; }
