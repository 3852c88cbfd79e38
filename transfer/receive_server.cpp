#include "transfer/receive_server.h"

#include <cstdlib>

#include "app/shared_state.h"

// Placeholder until the receiving server lands.
void StartTCPServer() {}

void DoReceiveFiles(SOCKET client) { closesocket(client); }

void OnAcceptRequest(WPARAM, LPARAM lParam) { free(reinterpret_cast<void*>(lParam)); }
