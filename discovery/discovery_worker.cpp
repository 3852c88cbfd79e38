// The discovery worker: announces this copy every five seconds on each
// network the computer is on, and keeps the list of the other copies it
// hears, dropping those that have fallen silent.

#include "discovery/discovery.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ipv4_address.h"
#include "app/own_address.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "discovery/beacon.h"
#include "discovery/device_roster.h"

namespace {

using Clock = std::chrono::steady_clock;

// The worker polls in turns of this length: short enough to notice shutdown
// quickly, long enough to cost nearly nothing while idle.
constexpr std::chrono::milliseconds DISCOVERY_TURN{100};

// Datagrams read in one turn at the most. Every waiting beacon is read at
// once, so that a busy network (many copies, several addresses each) never
// leaves beacons queued long enough for their senders to look silent; the
// bound keeps a flood from holding the worker.
constexpr int MAX_DATAGRAMS_PER_TURN = 64;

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

std::vector<uint32_t> AddressesOf(const std::vector<InterfaceAddress>& interfaces)
{
    std::vector<uint32_t> addresses;
    for (const InterfaceAddress& own : interfaces) addresses.push_back(own.address);
    return addresses;
}

// One beacon per own address, to the broadcast address of that address's
// network, from the discovery port: each network hears the one address by
// which it reaches this computer. (A beacon to 255.255.255.255 would leave
// through one interface only, carrying an address that network may not
// reach.) With no address there is no beacon. A lost beacon is not repeated.
void SendBeacons(SOCKET sock, const std::vector<InterfaceAddress>& interfaces)
{
    for (const InterfaceAddress& own : interfaces) {
        const std::optional<uint32_t> broadcast = DirectedBroadcast(own.address, own.prefixLength);
        if (!broadcast) continue;
        const std::string beacon = FormatBeacon(FormatDottedIPv4(own.address), TCP_PORT);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(*broadcast);
        to.sin_port = htons(UDP_PORT);
        sendto(sock, beacon.data(), static_cast<int>(beacon.size()), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }
}

// Takes one waiting datagram. False when none waits. Otherwise `entry` is the
// device entry it lists, or nothing: for what is not a beacon, our own
// beacons coming back, and for receive errors, empty datagrams and those too
// big for the buffer (an error too, and dropped whole).
bool ReceiveOneBeacon(SOCKET sock, const std::vector<uint32_t>& ownAddresses, std::optional<std::string>& entry)
{
    entry.reset();
    char recvBuf[RECEIVE_BUFFER_SIZE];
    sockaddr_in from = {};
    int fromLength = sizeof from;
    const int received = recvfrom(sock, recvBuf, static_cast<int>(MAX_BEACON_DATAGRAM), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received == SOCKET_ERROR) return WSAGetLastError() != WSAEWOULDBLOCK;
    if (received <= 0) return true;
    recvBuf[received] = '\0';

    const std::optional<std::string> announced = ParseBeacon(recvBuf, static_cast<size_t>(received));
    if (announced) entry = DeviceEntryFor(*announced, ntohl(from.sin_addr.s_addr), ownAddresses);
    return true;
}

// Hands the current list to the window thread and has it refresh the target
// box. False when the message could not be posted (a full queue): then the
// caller tries again at its next turn.
bool PublishDevices(const std::vector<HeardDevice>& devices)
{
    std::vector<std::string> addresses = DeviceAddresses(devices);
    EnterCriticalSection(&g_csDevices);
    g_deviceList.swap(addresses);
    LeaveCriticalSection(&g_csDevices);
    return PostMessageA(g_hMainWnd, WM_UPDATE_DEVICES, 0, 0) != FALSE;
}

void RunDiscovery()
{
    const SOCKET sock = OpenDiscoverySocket();
    if (sock == INVALID_SOCKET) return;

    std::vector<InterfaceAddress> interfaces = GetInterfaceAddresses();
    std::vector<uint32_t> ownAddresses = AddressesOf(interfaces);
    std::vector<HeardDevice> devices;
    bool unpublished = false;

    // The first beacon leaves one interval after start, not at once.
    auto lastBroadcast = Clock::now();
    while (g_bRunning) {
        const auto now = Clock::now();
        if (BeaconIsDue(now - lastBroadcast)) {
            // Read anew each time: addresses that come or go are followed
            // from the next beacon on.
            interfaces = GetInterfaceAddresses();
            ownAddresses = AddressesOf(interfaces);
            SendBeacons(sock, interfaces);
            lastBroadcast = now;
        }
        std::optional<std::string> entry;
        for (int taken = 0; taken < MAX_DATAGRAMS_PER_TURN && ReceiveOneBeacon(sock, ownAddresses, entry); ++taken) {
            if (entry && NoteDeviceHeard(devices, *entry, now)) unpublished = true;
        }
        if (DropSilentDevices(devices, now)) unpublished = true;
        // The box is rebuilt only when the list changed, never per beacon.
        if (unpublished) unpublished = !PublishDevices(devices);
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
