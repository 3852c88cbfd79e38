#include "app/socket_util.h"

bool BindToAnyAddress(SOCKET sock, unsigned short port)
{
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    return bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local) != SOCKET_ERROR;
}

void SetSocketTimeout(SOCKET sock, int option, DWORD milliseconds)
{
    setsockopt(sock, SOL_SOCKET, option, reinterpret_cast<const char*>(&milliseconds), sizeof milliseconds);
}

void CloseAbortively(SOCKET sock)
{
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
    return WSAPoll(&poll, 1, 0) == 1 && (poll.revents & POLLERR) != 0;
}
