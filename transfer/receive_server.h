#pragma once
#include <winsock2.h>
#include <windows.h>

// Starts the receiving worker (accept loop on TCP_PORT) and detaches it.
void StartTCPServer();

// Receives the data of the accepted pending offer into the Received folder,
// then closes `client`. Receiving worker only.
void DoReceiveFiles(SOCKET client);

// WM_ACCEPT_REQUEST on the window thread: shows the request window.
void OnAcceptRequest(WPARAM wParam, LPARAM lParam);
