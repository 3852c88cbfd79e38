#pragma once
#include <winsock2.h>
#include <windows.h>

// Starts the receiving worker (accept loop on TCP_PORT) and detaches it.
void StartTCPServer();

// Window thread: whether an incoming batch is being received (accepted and
// not yet ended); asking before the program closes.
bool IncomingBatchRunning();

// WM_ACCEPT_REQUEST on the window thread: shows the request window.
void OnAcceptRequest(WPARAM wParam, LPARAM lParam);
