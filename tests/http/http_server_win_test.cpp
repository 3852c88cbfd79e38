// The download server's life under Wine: it serves on its port, stops and
// joins every thread of its own within a moment even with a download held
// open, gives the port back, starts again; and when its port is taken it
// says so to the main window (WM_PORT_TAKEN with the port) and ends.
#include "http/http_server.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/constants.h"
#include "app/shared_state.h"
#include "tests/app/server_test_support.h"

namespace {

constexpr DWORD STOP_LIMIT_MS = 2000;
class ServerTest : public ServerLoopTest {
protected:
    ServerTest() : ServerLoopTest(StopHttpServer) {}
};

SOCKET ConnectToServer() { return ConnectToLoopback(HTTP_PORT); }

std::string AnswerTo(const std::string& request)
{
    const SOCKET s = ConnectToServer();
    if (s == INVALID_SOCKET) return std::string();
    send(s, request.data(), static_cast<int>(request.size()), 0);
    std::string answer;
    char buffer[4096];
    for (int got; (got = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(got));
    closesocket(s);
    return answer;
}

TEST_F(ServerTest, ServesStopsWithinAMomentAndStartsAgain)
{
    StartHttpServer();
    EXPECT_EQ(AnswerTo("GET / HTTP/1.0\r\n\r\n").compare(0, 17, "HTTP/1.0 200 OK\r\n"), 0);

    // A client that holds a connection open and says nothing.
    const SOCKET held = ConnectToServer();
    ASSERT_NE(held, INVALID_SOCKET);
    Sleep(200);
    const DWORD started = GetTickCount();
    StopHttpServer();
    EXPECT_LT(GetTickCount() - started, STOP_LIMIT_MS);
    char byte;
    EXPECT_LE(recv(held, &byte, 1, 0), 0);  // closed by the server, not left hanging
    closesocket(held);
    EXPECT_TRUE(PortIsFree(HTTP_PORT));
    StopHttpServer();  // once stopped, a second stop does nothing

    StartHttpServer();
    EXPECT_EQ(AnswerTo("GET /nothing HTTP/1.0\r\n\r\n").compare(0, 24, "HTTP/1.0 404 Not Found\r\n"), 0);
}

TEST_F(ServerTest, TakenPortIsReportedToTheMainWindow)
{
    const SOCKET other = HoldPort(HTTP_PORT);
    ASSERT_NE(other, INVALID_SOCKET);

    StartHttpServer();
    EXPECT_EQ(WaitForMainWindowMessage(WM_PORT_TAKEN, HTTP_PORT), HTTP_PORT);
    const DWORD started = GetTickCount();
    StopHttpServer();  // the loop has ended by itself: joined at once
    EXPECT_LT(GetTickCount() - started, STOP_LIMIT_MS);
    closesocket(other);
}

}  // namespace
