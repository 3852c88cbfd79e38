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

// Keep-alive probes on a batch's connection after 5 s of silence, one a
// second, so that a peer that vanished (no reset reached us) is found in
// seconds, not after the system's two hours. Wine passes both figures to the
// system's socket (TCP_KEEPIDLE, TCP_KEEPINTVL); where the ioctl is refused,
// the system's own keep-alive is the fallback. A help, not a need: a peer
// is also found by the next send or by the silence bound.
void TurnOnKeepAlive(SOCKET sock);

// A UDP socket on 127.0.0.1, non-blocking, that other threads send a byte to
// so that a loop waiting in WSAPoll wakes; its address goes to `address`.
// INVALID_SOCKET when it cannot be had.
SOCKET OpenWakeUpSocket(sockaddr_in* address);

// Wakes the loop that polls `wake` (any thread).
void SendWakeUp(SOCKET wake, const sockaddr_in& address);

// Takes every wake byte that is waiting (the loop's thread).
void DrainWakeUps(SOCKET wake);
