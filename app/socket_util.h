#pragma once
// Socket steps that the discovery worker, the receiving server, the send
// worker and the download server take.
#include <winsock2.h>

#include <cstddef>

// Binds `sock` to every local address on `port`; false when the port is taken.
bool BindToAnyAddress(SOCKET sock, unsigned short port);

// Closes a connection with a reset rather than an orderly close (linger 0):
// the peer learns at once that its data was not taken, never that it was.
void CloseAbortively(SOCKET sock);

// Whether a connection whose receive gave an end of stream (0) was in fact
// reset by the peer. Windows reports a reset to the receive itself; Wine
// reports one that arrived before the receive was made as an end of stream,
// with no error left to read, but a poll still shows it as an error.
bool EndOfStreamWasReset(SOCKET sock);

// A UDP socket on 127.0.0.1, non-blocking, that other threads send a byte to
// so that a loop waiting in WSAPoll wakes; its address goes to `address`.
// INVALID_SOCKET when it cannot be had.
SOCKET OpenWakeUpSocket(sockaddr_in* address);

// Wakes the loop that polls `wake` (any thread).
void SendWakeUp(SOCKET wake, const sockaddr_in& address);

// Takes every wake byte that is waiting (the loop's thread).
void DrainWakeUps(SOCKET wake);
