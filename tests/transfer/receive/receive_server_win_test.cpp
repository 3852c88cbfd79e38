// The receiving side's server loop under Wine: it stops and joins its thread
// within a moment with connections held (answering the offer on show as
// refused and closing the rest), gives the port back and starts again; a
// port another program holds is said to the main window (WM_PORT_TAKEN).
#include "transfer/receive_server.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/constants.h"
#include "app/shared_state.h"
#include "transfer/batch_reply.h"
#include "transfer/transfer_header.h"

namespace {

constexpr DWORD STOP_LIMIT_MS = 2000;
constexpr DWORD WAIT_MS = 10000;

class ReceiveServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        // The main window the server reports to; its messages are looked at here.
        g_hMainWnd = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(g_hMainWnd, nullptr);
    }

    void TearDown() override
    {
        StopReceiving();
        DestroyWindow(g_hMainWnd);
        g_hMainWnd = nullptr;
        WSACleanup();
    }
};

SOCKET Connect()
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(TCP_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const DWORD timeout = WAIT_MS;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return s;
        Sleep(50);  // the loop is still setting up
    }
    closesocket(s);
    return INVALID_SOCKET;
}

// The first message of `message` the loop posted within WAIT_MS; its wParam, or -1.
long long WaitForMessage(UINT message)
{
    MSG msg = {};
    for (const DWORD start = GetTickCount(); GetTickCount() - start < WAIT_MS; Sleep(20))
        if (PeekMessageA(&msg, g_hMainWnd, message, message, PM_REMOVE)) return static_cast<long long>(msg.wParam);
    return -1;
}

// What a connection receives until its end: the bytes, or "reset".
std::string ReadToEnd(SOCKET s)
{
    std::string bytes;
    char buffer[256];
    for (int got; (got = recv(s, buffer, sizeof buffer, 0)) != 0;) {
        if (got < 0) return WSAGetLastError() == WSAETIMEDOUT ? "timed out" : "reset";
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
}

bool PortIsFree()
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(TCP_PORT);
    const bool free = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    closesocket(s);
    return free;
}

TEST_F(ReceiveServer, StopsWithinAMomentWithConnectionsHeldAndStartsAgain)
{
    StartTCPServer();
    std::vector<SOCKET> silent;
    for (int i = 0; i < 3; ++i) silent.push_back(Connect());
    const SOCKET offering = Connect();
    ASSERT_NE(offering, INVALID_SOCKET);
    std::string header;
    for (const std::string& piece : BuildTransferHeader({{"a.txt", 5}})) header += piece;
    send(offering, header.data(), static_cast<int>(header.size()), 0);
    ASSERT_GT(WaitForMessage(WM_RECEIVE_OFFER), 0) << "the offer was not shown";

    const DWORD started = GetTickCount();
    StopReceiving();
    EXPECT_LT(GetTickCount() - started, STOP_LIMIT_MS);
    EXPECT_FALSE(IncomingBatchRunning());
    // The offer on show is refused in words, the others simply closed.
    BatchReply refused;
    EXPECT_EQ(ReadToEnd(offering), BuildBatchReply(refused));
    for (SOCKET s : silent) {
        EXPECT_NE(ReadToEnd(s), "timed out");
        closesocket(s);
    }
    closesocket(offering);
    EXPECT_TRUE(PortIsFree());
    StopReceiving();  // once stopped, a second stop does nothing

    StartTCPServer();
    const SOCKET again = Connect();
    ASSERT_NE(again, INVALID_SOCKET);
    send(again, header.data(), static_cast<int>(header.size()), 0);
    EXPECT_GT(WaitForMessage(WM_RECEIVE_OFFER), 0);
    closesocket(again);
}

TEST_F(ReceiveServer, TakenPortIsReportedToTheMainWindow)
{
    const SOCKET other = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(TCP_PORT);
    ASSERT_EQ(bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    listen(other, SOMAXCONN);

    StartTCPServer();
    EXPECT_EQ(WaitForMessage(WM_PORT_TAKEN), TCP_PORT);
    const DWORD started = GetTickCount();
    StopReceiving();  // the loop has ended by itself: joined at once
    EXPECT_LT(GetTickCount() - started, STOP_LIMIT_MS);
    closesocket(other);
}

}  // namespace
