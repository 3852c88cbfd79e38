/*
 * Reads this computer's IPv4 addresses and picks the one to announce. GetInterfaceAddresses walks
 * the adapter list that ReadAdapterList fetches and keeps each usable unicast address of an up,
 * non-loopback adapter with its interface index. GetOwnAddress matches those indexes against the
 * interface that DefaultRouteInterface finds in the route table. Nothing is cached, so each call
 * queries the system again.
 */
#include "app/own_address.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <optional>

#include "app/ipv4_address.h"

namespace {

constexpr char NO_NETWORK_ADDRESS[] = "127.0.0.1";

// The adapter list is usually a few KB; the call says when it needs more
// (an address may be added between two calls, hence a few attempts).
constexpr ULONG ADAPTER_LIST_START_SIZE = 16 * 1024;
// Each overflowing call stores the size it needs in `size`, so the next attempt allocates that
// much; after three overflows in a row the list counts as unreadable and comes back empty.
constexpr int ADAPTER_LIST_ATTEMPTS = 3;

constexpr ULONG ADAPTER_FLAGS = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                                GAA_FLAG_SKIP_FRIENDLY_NAME;

std::vector<unsigned char> ReadAdapterList()
{
    ULONG size = ADAPTER_LIST_START_SIZE;
    for (int attempt = 0; attempt < ADAPTER_LIST_ATTEMPTS; ++attempt) {
        std::vector<unsigned char> buffer(size);
        const ULONG result = GetAdaptersAddresses(AF_INET, ADAPTER_FLAGS, nullptr,
                                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        if (result == ERROR_SUCCESS) return buffer;
        // Any error but a too-small buffer ends the attempts at once, giving an empty list.
        if (result != ERROR_BUFFER_OVERFLOW) break;
    }
    return {};
}

// An address still being checked for a conflict, or found in conflict, is
// not (yet) this computer's to announce.
bool IsUsable(const IP_ADAPTER_UNICAST_ADDRESS& unicast)
{
    return unicast.DadState != IpDadStateTentative && unicast.DadState != IpDadStateDuplicate &&
           unicast.DadState != IpDadStateInvalid;
}

// The interface that holds the default route with the lowest metric, if any.
std::optional<unsigned long> DefaultRouteInterface()
{
    ULONG size = 0;
    // The first call passes no buffer only to learn the table's size; any other answer means no
    // default route.
    if (GetIpForwardTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    std::vector<unsigned char> buffer(size);
    auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
    if (GetIpForwardTable(table, &size, FALSE) != NO_ERROR) return std::nullopt;
    std::optional<unsigned long> best;
    DWORD bestMetric = 0;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPFORWARDROW& route = table->table[i];
        if (route.dwForwardDest != 0 || route.dwForwardMask != 0) continue;
        if (!best || route.dwForwardMetric1 < bestMetric) {
            best = route.dwForwardIfIndex;
            bestMetric = route.dwForwardMetric1;
        }
    }
    return best;
}

}  // namespace

std::vector<InterfaceAddress> GetInterfaceAddresses()
{
    std::vector<InterfaceAddress> found;
    const std::vector<unsigned char> list = ReadAdapterList();
    if (list.empty()) return found;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(list.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
            const sockaddr* socketAddress = unicast->Address.lpSockaddr;
            if (socketAddress == nullptr || socketAddress->sa_family != AF_INET || !IsUsable(*unicast)) continue;
            // The socket address holds network byte order; ntohl gives the host-order value that
            // InterfaceAddress stores.
            const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(socketAddress)->sin_addr.s_addr);
            if (IsLoopbackOrUnspecified(address)) continue;
            found.push_back(InterfaceAddress{address, unicast->OnLinkPrefixLength, adapter->IfIndex});
        }
    }
    return found;
}

std::string GetOwnAddress()
{
    const std::vector<InterfaceAddress> addresses = GetInterfaceAddresses();
    if (addresses.empty()) return NO_NETWORK_ADDRESS;
    // An interface can hold the default route and still have no usable address in the list; then
    // no index matches and the first address is used.
    if (const std::optional<unsigned long> routed = DefaultRouteInterface()) {
        for (const InterfaceAddress& own : addresses) {
            if (own.interfaceIndex == *routed) return FormatDottedIPv4(own.address);
        }
    }
    return FormatDottedIPv4(addresses.front().address);
}
