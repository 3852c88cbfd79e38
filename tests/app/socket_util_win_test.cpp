// How a connection's end is told apart on the real sockets of the system the
// tests run on: an orderly close from a reset that came before the receive.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "app/socket_util.h"

namespace {

struct Pair {
    SOCKET ours = INVALID_SOCKET;
    SOCKET peers = INVALID_SOCKET;
};

class SocketUtilTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa_), 0); }
    void TearDown() override { WSACleanup(); }

    // A connection over loopback: our end and the peer's.
    static Pair Connect()
    {
        const SOCKET listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listening, 1);
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
        Pair pair;
        pair.ours = socket(AF_INET, SOCK_STREAM, 0);
        connect(pair.ours, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pair.peers = accept(listening, nullptr, nullptr);
        closesocket(listening);
        return pair;
    }

    WSADATA wsa_ = {};
};

// Our end sends its data and its end of stream, the peer reads all of it and
// closes (in order or with a reset), and only then does our end receive, as a
// sender does that waits for the receiver's close.
TEST_F(SocketUtilTest, ResetBeforeTheReceiveIsToldFromAnOrderlyClose)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "orderly close");
        const Pair pair = Connect();
        ASSERT_NE(pair.peers, INVALID_SOCKET);
        ASSERT_EQ(send(pair.ours, "data", 4, 0), 4);
        ASSERT_EQ(shutdown(pair.ours, SD_SEND), 0);
        char buffer[16];
        int taken = 0;
        while (taken < 4) {
            const int got = recv(pair.peers, buffer, sizeof buffer, 0);
            ASSERT_GT(got, 0);
            taken += got;
        }
        if (reset) CloseAbortively(pair.peers);
        else closesocket(pair.peers);
        Sleep(200);  // the peer's close has arrived before our receive

        const int received = recv(pair.ours, buffer, sizeof buffer, 0);
        const bool seenAsReset =
            received == 0 ? EndOfStreamWasReset(pair.ours) : received < 0 && WSAGetLastError() == WSAECONNRESET;
        EXPECT_EQ(seenAsReset, reset);
        closesocket(pair.ours);
    }
}

}  // namespace
