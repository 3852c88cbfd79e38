#pragma once
// Socket steps that the discovery worker, the receiving server, the send
// worker and the download server take.
#include <winsock2.h>

#include <cstddef>

// Binds `sock` to every local address on `port`; false when the port is taken.
bool BindToAnyAddress(SOCKET sock, unsigned short port);

// SO_RCVTIMEO or SO_SNDTIMEO: a receive or send that waits longer fails.
void SetSocketTimeout(SOCKET sock, int option, DWORD milliseconds);

// Closes a connection with a reset rather than an orderly close (linger 0):
// the peer learns at once that its data was not taken, never that it was.
void CloseAbortively(SOCKET sock);

// Whether a connection whose receive gave an end of stream (0) was in fact
// reset by the peer. Windows reports a reset to the receive itself; Wine
// reports one that arrived before the receive was made as an end of stream,
// with no error left to read, but a poll still shows it as an error.
bool EndOfStreamWasReset(SOCKET sock);
