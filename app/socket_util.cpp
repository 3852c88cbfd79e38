/*
 * Wraps Winsock calls used across the program: binding, abortive close, reset detection,
 * keep-alive, and a loopback UDP socket for wake-up signals. OpenWakeUpSocket binds that socket to
 * a system-chosen loopback port and returns its address, which SendWakeUp then targets, while
 * DrainWakeUps empties what has arrived.
 */
#include "app/socket_util.h"

// winsock2.h (through socket_util.h) before mstcpip.h, which needs its types.
#include <mstcpip.h>

bool BindToAnyAddress(SOCKET sock, unsigned short port)
{
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    return bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local) != SOCKET_ERROR;
}

void CloseAbortively(SOCKET sock)
{
    // A linger of zero makes closesocket reset the connection rather than close gracefully,
    // dropping unsent data.
    linger abortive = {};
    abortive.l_onoff = 1;
    abortive.l_linger = 0;
    setsockopt(sock, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
    closesocket(sock);
}

bool EndOfStreamWasReset(SOCKET sock)
{
    WSAPOLLFD poll = {};
    poll.fd = sock;
    poll.events = POLLRDNORM;
    // Zero timeout: reads the current state and never waits.
    return WSAPoll(&poll, 1, 0) == 1 && (poll.revents & POLLERR) != 0;
}

SOCKET OpenWakeUpSocket(sockaddr_in* address)
{
    const SOCKET wake = socket(AF_INET, SOCK_DGRAM, 0);
    if (wake == INVALID_SOCKET) return INVALID_SOCKET;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof local;
    // Non-blocking, so DrainWakeUps' recv fails on an empty queue instead of waiting.
    u_long nonBlocking = 1;
    // sin_port is 0, so bind takes a free port, and getsockname reads it back into local.
    if (bind(wake, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR ||
        getsockname(wake, reinterpret_cast<sockaddr*>(&local), &length) == SOCKET_ERROR ||
        ioctlsocket(wake, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        closesocket(wake);
        return INVALID_SOCKET;
    }
    *address = local;
    return wake;
}

void SendWakeUp(SOCKET wake, const sockaddr_in& address)
{
    const char signal = 0;
    sendto(wake, &signal, 1, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

void DrainWakeUps(SOCKET wake)
{
    char signal[16];
    while (recv(wake, signal, sizeof signal, 0) > 0) {
    }
}

namespace {

constexpr ULONG KEEPALIVE_IDLE_MS = 5000;
constexpr ULONG KEEPALIVE_INTERVAL_MS = 1000;

}  // namespace

void TurnOnKeepAlive(SOCKET sock)
{
    tcp_keepalive values = {};
    values.onoff = 1;
    values.keepalivetime = KEEPALIVE_IDLE_MS;
    values.keepaliveinterval = KEEPALIVE_INTERVAL_MS;
    DWORD returned = 0;
    if (WSAIoctl(sock, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr) == 0)
        return;
    // Fallback: keep-alive with the system's own timings.
    const BOOL on = TRUE;
    setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
}
