#include "app/own_address.h"

#include "app/shared_state.h"

std::string GetOwnAddress()
{
    char hostName[256] = {};
    if (gethostname(hostName, sizeof hostName) != 0) return "127.0.0.1";
    hostName[sizeof hostName - 1] = '\0';
    const hostent* host = gethostbyname(hostName);
    if (host == nullptr || host->h_addrtype != AF_INET || host->h_addr_list == nullptr ||
        host->h_addr_list[0] == nullptr) {
        return "127.0.0.1";
    }
    in_addr address;
    memcpy(&address, host->h_addr_list[0], sizeof address);
    return inet_ntoa(address);
}
