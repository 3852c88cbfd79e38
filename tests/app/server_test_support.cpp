/*
 * Sets up and tears down the shared fixture of the server loop tests. SetUp starts Winsock and
 * makes g_hMainWnd a message-only STATIC window for the loops to post to. TearDown stops the loop
 * before that window and Winsock go. The free functions connect to a loop over loopback, probe or
 * hold ports on every address, and poll the window's queue for a posted message.
 */
#include "tests/app/server_test_support.h"

#include "app/shared_state.h"

void ServerLoopTest::SetUp()
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    g_hMainWnd = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(g_hMainWnd, nullptr);
}

void ServerLoopTest::TearDown()
{
    // The loop stops first, so nothing it posts can be aimed at a window that no longer exists.
    stopLoop_();
    DestroyWindow(g_hMainWnd);
    g_hMainWnd = nullptr;
    WSACleanup();
}

SOCKET ConnectToLoopback(unsigned short port)
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const DWORD timeout = LOOP_WAIT_MS;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    // Up to 100 attempts 50 ms apart, about 5 s, give the loop time to start listening.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return s;
        Sleep(50);
    }
    closesocket(s);
    return INVALID_SOCKET;
}

namespace {

SOCKET BoundTo(unsigned short port)
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // The address is left zero, so the bind is on every local address for that port.
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

}  // namespace

bool PortIsFree(unsigned short port)
{
    const SOCKET s = BoundTo(port);
    // closesocket on INVALID_SOCKET only fails, so the result rests on whether the bind succeeded.
    closesocket(s);
    return s != INVALID_SOCKET;
}

SOCKET HoldPort(unsigned short port)
{
    const SOCKET s = BoundTo(port);
    if (s != INVALID_SOCKET && listen(s, SOMAXCONN) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

long long WaitForMainWindowMessage(UINT message, long long wanted)
{
    MSG msg = {};
    // Polls every 20 ms for up to LOOP_WAIT_MS; unsigned tick subtraction stays correct across a
    // GetTickCount wrap. Messages of this type with another wParam are removed and dropped.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < LOOP_WAIT_MS; Sleep(20)) {
        while (PeekMessageA(&msg, g_hMainWnd, message, message, PM_REMOVE)) {
            const long long value = static_cast<long long>(msg.wParam);
            if (wanted == -1 || value == wanted) return value;
        }
    }
    return -1;
}
