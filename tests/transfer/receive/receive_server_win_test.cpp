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
#include "tests/app/server_test_support.h"

namespace {

constexpr DWORD STOP_LIMIT_MS = 2000;
class ReceiveServer : public ServerLoopTest {
protected:
    ReceiveServer() : ServerLoopTest(StopReceiving) {}
};

SOCKET Connect() { return ConnectToLoopback(TCP_PORT); }

long long WaitForMessage(UINT message) { return WaitForMainWindowMessage(message); }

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
    EXPECT_TRUE(PortIsFree(TCP_PORT));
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
    const SOCKET other = HoldPort(TCP_PORT);
    ASSERT_NE(other, INVALID_SOCKET);

    StartTCPServer();
    EXPECT_EQ(WaitForMessage(WM_PORT_TAKEN), TCP_PORT);
    const DWORD started = GetTickCount();
    StopReceiving();  // the loop has ended by itself: joined at once
    EXPECT_LT(GetTickCount() - started, STOP_LIMIT_MS);
    closesocket(other);
}

}  // namespace
