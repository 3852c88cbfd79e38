// The discovery worker: announces this copy with a broadcast beacon every
// five seconds and lists every other copy whose beacon it hears.

#include "discovery/discovery.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "app/own_address.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "discovery/beacon.h"

namespace {

// The worker polls in turns of this length: short enough to notice shutdown
// quickly, long enough to cost nearly nothing while idle.
constexpr std::chrono::milliseconds DISCOVERY_TURN{100};

// One byte more than the longest datagram read, for the closing NUL.
constexpr size_t RECEIVE_BUFFER_SIZE = MAX_BEACON_DATAGRAM + 1;

// A socket bound to the discovery port, able to broadcast and never blocking,
// or INVALID_SOCKET. The port is not opened for reuse: when another program
// (or another copy on this computer) holds it, this copy goes without discovery.
SOCKET OpenDiscoverySocket()
{
    const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock == INVALID_SOCKET) return INVALID_SOCKET;

    const int enable = 1;
    setsockopt(sock, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&enable), sizeof enable);

    if (!BindToAnyAddress(sock, UDP_PORT)) {
        closesocket(sock);
        return INVALID_SOCKET;
    }

    u_long nonBlocking = 1;
    ioctlsocket(sock, FIONBIO, &nonBlocking);
    return sock;
}

// Adds a peer to the device list unless it is there already.
void RememberDevice(const std::string& address)
{
    EnterCriticalSection(&g_csDevices);
    if (std::find(g_deviceList.begin(), g_deviceList.end(), address) == g_deviceList.end()) {
        g_deviceList.push_back(address);
    }
    LeaveCriticalSection(&g_csDevices);
}

// Takes at most one waiting datagram. A beacon of another copy puts its
// address in the device list and has the window refresh the target box,
// whether the address is new or not. Nothing waiting, receive errors, empty
// datagrams and those too big for the buffer (an error too) are skipped.
void ReceiveOneBeacon(SOCKET sock, const std::string& myIP)
{
    char recvBuf[RECEIVE_BUFFER_SIZE];
    sockaddr_in from = {};
    int fromLength = sizeof from;
    const int received = recvfrom(sock, recvBuf, static_cast<int>(MAX_BEACON_DATAGRAM), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received <= 0) return;
    recvBuf[received] = '\0';

    const std::optional<std::string> address = ParseBeacon(recvBuf, static_cast<size_t>(received));
    if (!address || *address == myIP) return;  // not a beacon, or our own coming back
    RememberDevice(*address);
    PostMessageA(g_hMainWnd, WM_UPDATE_DEVICES, 0, 0);
}

void RunDiscovery()
{
    const SOCKET sock = OpenDiscoverySocket();
    if (sock == INVALID_SOCKET) return;

    const std::string myIP = GetOwnAddress();
    const std::string sendBuf = FormatBeacon(myIP, TCP_PORT);

    sockaddr_in broadcastAddr = {};
    broadcastAddr.sin_family = AF_INET;
    broadcastAddr.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    broadcastAddr.sin_port = htons(UDP_PORT);

    // The first beacon leaves one interval after start, not at once.
    auto lastBroadcast = std::chrono::steady_clock::now();
    while (g_bRunning) {
        const auto now = std::chrono::steady_clock::now();
        if (BeaconIsDue(now - lastBroadcast)) {
            // A lost beacon is not repeated: the next one is due an interval later.
            sendto(sock, sendBuf.data(), static_cast<int>(sendBuf.size()), 0,
                   reinterpret_cast<const sockaddr*>(&broadcastAddr), sizeof broadcastAddr);
            lastBroadcast = now;
        }
        ReceiveOneBeacon(sock, myIP);
        std::this_thread::sleep_for(DISCOVERY_TURN);
    }
    closesocket(sock);
}

}  // namespace

void StartUDPDiscovery()
{
    // Counted before the thread exists, so that shutdown cannot miss a worker
    // that has not yet begun; the body uncounts itself as its very last act.
    ++g_workersUsingSharedObjects;
    g_udpThread = std::thread([] {
        RunDiscovery();
        --g_workersUsingSharedObjects;
    });
    g_udpThread.detach();
}
