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

namespace {

constexpr DWORD STOP_LIMIT_MS = 2000;
constexpr DWORD ANSWER_WAIT_MS = 10000;

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        // The main window that the server reports to.
        g_hMainWnd = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(g_hMainWnd, nullptr);
    }

    void TearDown() override
    {
        StopHttpServer();
        DestroyWindow(g_hMainWnd);
        g_hMainWnd = nullptr;
        WSACleanup();
    }
};

SOCKET ConnectToServer()
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(HTTP_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const DWORD timeout = ANSWER_WAIT_MS;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return s;
        Sleep(50);  // the loop thread is still setting up
    }
    closesocket(s);
    return INVALID_SOCKET;
}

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

bool PortIsFree()
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(HTTP_PORT);
    const bool free = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    closesocket(s);
    return free;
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
    EXPECT_TRUE(PortIsFree());
    StopHttpServer();  // once stopped, a second stop does nothing

    StartHttpServer();
    EXPECT_EQ(AnswerTo("GET /nothing HTTP/1.0\r\n\r\n").compare(0, 24, "HTTP/1.0 404 Not Found\r\n"), 0);
}

TEST_F(ServerTest, TakenPortIsReportedToTheMainWindow)
{
    const SOCKET other = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(HTTP_PORT);
    ASSERT_EQ(bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    listen(other, SOMAXCONN);

    StartHttpServer();
    MSG message = {};
    bool reported = false;
    for (const DWORD start = GetTickCount(); !reported && GetTickCount() - start < ANSWER_WAIT_MS;) {
        while (PeekMessageA(&message, g_hMainWnd, WM_PORT_TAKEN, WM_PORT_TAKEN, PM_REMOVE)) {
            reported = message.wParam == HTTP_PORT;
        }
        Sleep(20);
    }
    EXPECT_TRUE(reported);
    const DWORD started = GetTickCount();
    StopHttpServer();  // the loop has ended by itself: joined at once
    EXPECT_LT(GetTickCount() - started, STOP_LIMIT_MS);
    closesocket(other);
}

}  // namespace
