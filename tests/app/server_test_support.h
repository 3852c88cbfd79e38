#pragma once
// What the tests of the server loops (receiving, download page) share: a
// stand-in main window that receives the loops' messages, and connections
// to a loop on this computer.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

// Winsock started and g_hMainWnd a message-only window the loops post to;
// TearDown stops the loop under test (stopLoop) before the window goes.
class ServerLoopTest : public ::testing::Test {
protected:
    explicit ServerLoopTest(void (*stopLoop)()) : stopLoop_(stopLoop) {}
    void SetUp() override;
    void TearDown() override;

private:
    void (*stopLoop_)();
};

// How long a test waits for a loop's answer or message.
constexpr DWORD LOOP_WAIT_MS = 10000;

// A connection to 127.0.0.1:`port`, tried for a while (the loop may still be
// setting up); its receives wait LOOP_WAIT_MS at most. INVALID_SOCKET when
// nothing took it.
SOCKET ConnectToLoopback(unsigned short port);

// Whether `port` can be bound on every address (no loop holds it).
bool PortIsFree(unsigned short port);

// A listening socket on `port` of every address, as another program holding
// the port; INVALID_SOCKET when it is taken already.
SOCKET HoldPort(unsigned short port);

// The wParam of the first `message` posted to g_hMainWnd within
// LOOP_WAIT_MS whose wParam is `wanted` (any, with -1); -1 when none came.
long long WaitForMainWindowMessage(UINT message, long long wanted = -1);
