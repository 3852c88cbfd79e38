// The discovery worker: announces this copy every five seconds on each
// network the computer is on, and keeps the list of the other copies it
// hears, dropping those that have fallen silent. It waits on its socket and
// its stop signal together, and at each wake reads every datagram waiting.

#include "discovery/discovery.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/ipv4_address.h"
#include "app/own_address.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "app/texts.h"
#include "discovery/beacon.h"
#include "discovery/device_roster.h"
#include "discovery/heard_devices.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest the worker sleeps: devices that fall silent leave the list
// within this much of their time.
constexpr std::chrono::milliseconds LONGEST_WAIT{1000};

// Datagrams read at one wake at the most before the worker looks at its
// clock again (beacons due, devices gone, the window to be told). Far more
// than a network of copies ever sends in a wake, and read in a few
// milliseconds, so that a flood of thousands a second is drained at every
// wake and never hides a real device's beacon behind it.
constexpr int MAX_DATAGRAMS_PER_WAKE = 2000;

// Wakes for datagrams come at most this often: under a flood each wake
// then reads a batch of them rather than one, which costs far less than a
// wake per datagram (each wait is a call into the system); a beacon waits
// this long at most, the socket's buffer holds a flood meanwhile.
constexpr std::chrono::milliseconds SHORTEST_WAKE_GAP{20};

// The window is told of a changed list at most this often: when hundreds of
// devices come at once, their box is brought in line a few times a second,
// not once per device.
constexpr std::chrono::milliseconds SHORTEST_PUBLISH_GAP{250};

// The socket's receive buffer: room for a second of a flood of small
// datagrams while the worker is busy elsewhere. Asked for, not required.
constexpr int RECEIVE_BUFFER_BYTES = 1 << 20;

struct DiscoverySocket {
    SOCKET sock = INVALID_SOCKET;
    WSAEVENT readable = WSA_INVALID_EVENT;
};

std::thread s_worker;
HANDLE s_stop = nullptr;

// Discovery worker: the window says that the discovery port is not to be had
// (another copy or another program holds it), and the program goes on
// without discovery.
void ReportPortTaken()
{
    PostToMainWindowUntilTaken(WM_PORT_TAKEN, UDP_PORT, 0);
}

// Discovery worker.
void CloseDiscoverySocket(DiscoverySocket& discovery)
{
    if (discovery.sock != INVALID_SOCKET) closesocket(discovery.sock);
    if (discovery.readable != WSA_INVALID_EVENT) WSACloseEvent(discovery.readable);
    discovery = DiscoverySocket();
}

// Discovery worker: a socket bound to the discovery port, able to broadcast,
// whose arriving datagrams signal `readable` (which also makes it never
// block); nothing when any step fails. The port is not opened for reuse:
// when another program (or another copy on this computer) holds it, this
// copy goes without discovery.
std::optional<DiscoverySocket> OpenDiscoverySocket()
{
    DiscoverySocket discovery;
    discovery.sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (discovery.sock == INVALID_SOCKET) return std::nullopt;
    const int enable = 1;
    const bool ready =
        setsockopt(discovery.sock, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&enable), sizeof enable) == 0 &&
        BindToAnyAddress(discovery.sock, UDP_PORT) &&
        (discovery.readable = WSACreateEvent()) != WSA_INVALID_EVENT &&
        WSAEventSelect(discovery.sock, discovery.readable, FD_READ) == 0;
    if (!ready) {
        CloseDiscoverySocket(discovery);
        return std::nullopt;
    }
    // Without the larger buffer a flood may cost more beacons; nothing else.
    const int bufferBytes = RECEIVE_BUFFER_BYTES;
    setsockopt(discovery.sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bufferBytes), sizeof bufferBytes);
    return discovery;
}

// Discovery worker.
std::vector<OwnNetwork> NetworksOf(const std::vector<InterfaceAddress>& interfaces)
{
    std::vector<OwnNetwork> networks;
    for (const InterfaceAddress& own : interfaces) networks.push_back(OwnNetwork{own.address, own.prefixLength});
    return networks;
}

// Discovery worker: one beacon per own address, to the broadcast address of that address's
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

enum class Received { Nothing, Datagram, Device };

// Discovery worker: takes one waiting datagram. Nothing when none waits. A datagram that is a
// beacon from another host of the own networks gives its source in
// `device`; anything else (no beacon, our own beacons coming back, receive
// errors such as a datagram too big for the buffer) is dropped.
Received ReceiveOne(SOCKET sock, const std::vector<OwnNetwork>& own, uint32_t& device)
{
    // A longer datagram does not fit: an error, and dropped whole.
    char buffer[MAX_BEACON_DATAGRAM];
    sockaddr_in from = {};
    int fromLength = sizeof from;
    const int received = recvfrom(sock, buffer, static_cast<int>(sizeof buffer), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK ? Received::Nothing : Received::Datagram;
    if (received <= 0 || from.sin_family != AF_INET) return Received::Datagram;
    if (!ParseBeacon(buffer, static_cast<size_t>(received))) return Received::Datagram;
    device = ntohl(from.sin_addr.s_addr);
    return IsListableSource(device, own) ? Received::Device : Received::Datagram;
}

// Discovery worker: reads what waits, up to MAX_DATAGRAMS_PER_WAKE. True when the list changed.
bool DrainBeacons(SOCKET sock, const std::vector<OwnNetwork>& own, std::vector<HeardDevice>& devices, Clock::time_point now)
{
    bool changed = false;
    uint32_t device = 0;
    for (int taken = 0; taken < MAX_DATAGRAMS_PER_WAKE; ++taken) {
        const Received got = ReceiveOne(sock, own, device);
        if (got == Received::Nothing) break;
        if (got == Received::Device && NoteDeviceHeard(devices, device, now)) changed = true;
    }
    return changed;
}

// Discovery worker: hands the current list to the window thread. False when the window could
// not be told (a full queue): then the caller tries again at its next wake.
bool PublishDevices(const std::vector<HeardDevice>& devices)
{
    if (!PublishHeardDevices(DeviceAddressTexts(devices))) return true;  // a notice is on its way
    if (PostMessageA(g_hMainWnd, WM_UPDATE_DEVICES, 0, 0)) return true;
    HeardDevicesNoticeLost();
    return false;
}

// Discovery worker: how long to wait for `when`, at most LONGEST_WAIT.
DWORD MillisecondsUntil(Clock::time_point when, Clock::time_point now)
{
    if (when <= now) return 0;
    const auto wait = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(when - now) +
                                   std::chrono::milliseconds(1),
                               LONGEST_WAIT);
    return static_cast<DWORD>(wait.count());
}

// Discovery worker: waits out what is left of SHORTEST_WAKE_GAP after the
// last wake. False when `stop` is signalled meanwhile (or the wait fails).
bool RestAfterWake(HANDLE stop, Clock::time_point lastWake)
{
    const auto now = Clock::now();
    if (now - lastWake >= SHORTEST_WAKE_GAP) return true;
    return WaitForSingleObject(stop, MillisecondsUntil(lastWake + SHORTEST_WAKE_GAP, now)) == WAIT_TIMEOUT;
}

// Discovery worker: the thread's body, until `stop` is signalled. A wait
// that fails ends it (it would otherwise spin).
void RunDiscovery(HANDLE stop)
{
    std::optional<DiscoverySocket> opened = OpenDiscoverySocket();
    if (!opened) {
        ReportPortTaken();
        return;
    }
    DiscoverySocket discovery = *opened;

    std::vector<InterfaceAddress> interfaces = GetInterfaceAddresses();
    std::vector<OwnNetwork> own = NetworksOf(interfaces);
    std::vector<HeardDevice> devices;
    bool unpublished = false;
    // The first beacon leaves one interval after start, not at once.
    auto lastBeacon = Clock::now();
    auto lastPublished = lastBeacon - SHORTEST_PUBLISH_GAP;

    auto lastWake = lastBeacon;
    while (RestAfterWake(stop, lastWake)) {
        auto now = Clock::now();
        auto wakeAt = lastBeacon + BEACON_INTERVAL;
        if (unpublished) wakeAt = std::min(wakeAt, lastPublished + SHORTEST_PUBLISH_GAP);
        const HANDLE events[] = {stop, discovery.readable};
        const DWORD woke = WSAWaitForMultipleEvents(2, events, FALSE, MillisecondsUntil(wakeAt, now), FALSE);
        if (woke == WSA_WAIT_EVENT_0 || woke == WSA_WAIT_FAILED) break;
        // Reset before reading: a datagram that comes meanwhile signals anew.
        if (woke == WSA_WAIT_EVENT_0 + 1) WSAResetEvent(discovery.readable);

        now = Clock::now();
        lastWake = now;
        if (BeaconIsDue(now - lastBeacon)) {
            // Read anew each time: addresses that come or go are followed
            // from the next beacon on.
            interfaces = GetInterfaceAddresses();
            own = NetworksOf(interfaces);
            SendBeacons(discovery.sock, interfaces);
            lastBeacon = now;
        }
        if (DrainBeacons(discovery.sock, own, devices, now)) unpublished = true;
        if (DropSilentDevices(devices, now)) unpublished = true;
        // The box is brought in line only when the list changed, never per beacon.
        if (unpublished && now - lastPublished >= SHORTEST_PUBLISH_GAP) {
            unpublished = !PublishDevices(devices);
            lastPublished = now;
        }
    }
    CloseDiscoverySocket(discovery);
}

}  // namespace

void StartUDPDiscovery()
{
    s_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (s_stop != nullptr) {
        try {
            s_worker = std::thread(RunDiscovery, s_stop);
            return;
        } catch (const std::system_error&) {
            CloseHandle(s_stop);
            s_stop = nullptr;
        }
    }
    MessageBoxA(g_hMainWnd, TXT_DISCOVERY_NOT_STARTED, TXT_NOTICE_TITLE, MB_OK | MB_ICONWARNING);
}

void StopUDPDiscovery()
{
    if (!s_worker.joinable()) return;
    SetEvent(s_stop);
    s_worker.join();
    CloseHandle(s_stop);
    s_stop = nullptr;
}
