#pragma once
// The receiving side of the program, as the main window and WinMain see it.
//
// Threads: a server loop (transfer/offer_server.cpp) reads the headers of
// several connections at once and queues the offers; the window thread shows
// one offer at a time and takes the user's answer; an accepted batch runs on
// a worker of its own (transfer/incoming_batch.cpp) and shows in a window of
// its own (transfer/incoming_window.cpp). Workers reach the window only with
// the messages below, whose parameters are plain numbers; what is larger the
// window thread reads from the published offer or batch (transfer/incoming_offer.h).
#include <winsock2.h>
#include <windows.h>

// Messages from the receiving side's threads, all posted to the main window.
constexpr UINT WM_RECEIVE_FIRST = WM_USER + 130;
constexpr UINT WM_RECEIVE_OFFER = WM_USER + 130;          // wParam: offer id; show its request
constexpr UINT WM_RECEIVE_WITHDRAWN = WM_USER + 131;      // wParam: offer id; its sender went away
constexpr UINT WM_RECEIVE_BATCH_STARTED = WM_USER + 132;  // wParam: batch id (the offer's)
constexpr UINT WM_RECEIVE_PROGRESS = WM_USER + 133;       // wParam: batch id, lParam: bytes received
constexpr UINT WM_RECEIVE_BATCH_ENDED = WM_USER + 134;    // wParam: batch id; its outcome is published
constexpr UINT WM_RECEIVE_FAILED = WM_USER + 135;         // wParam: ServerStep, lParam: error code
constexpr UINT WM_RECEIVE_LAST = WM_USER + 139;

// Window thread, at start: fixes the Received folder and starts the server
// loop. A port another program holds is reported with WM_PORT_TAKEN, any
// other failure with WM_RECEIVE_FAILED; the rest of the program goes on.
void StartTCPServer();

// Window thread: whether an accepted batch is being received (asking before
// the program closes).
bool IncomingBatchRunning();

// Window thread, at exit: stops the server loop and any incoming batch (the
// peer is told so over its connection, the unfinished file is removed),
// refuses the offers still waiting, and joins every thread of the receiving
// side. Returns within about a second.
void StopReceiving();

// Window thread: the receiving side's messages (WM_RECEIVE_FIRST..LAST).
LRESULT OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam);
