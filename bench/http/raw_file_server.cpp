// The baseline of the download benchmark: a bare Winsock loop that serves one
// file over one connection in chunks of BUF_SIZE, read as the download server
// reads it, with no request parsing, no list and no headers around it.
//
//   raw_file_server PORT FILE
//
// Prints {"listening":PORT} once it accepts, then takes one receive of the
// client's request, sends the file, closes and prints the bytes it sent.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/constants.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: raw_file_server PORT FILE\n");
        return 2;
    }
    WSADATA wsaData;
    WSAStartup(MAKEWORD(2, 2), &wsaData);
    const SOCKET listening = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR ||
        listen(listening, 1) == SOCKET_ERROR) {
        std::fprintf(stderr, "cannot listen on %s\n", argv[1]);
        return 1;
    }
    std::printf("{\"listening\":%s}\n", argv[1]);
    std::fflush(stdout);
    const SOCKET client = accept(listening, nullptr, nullptr);
    closesocket(listening);
    if (client == INVALID_SOCKET) return 1;

    std::vector<char> buffer(BUF_SIZE);
    recv(client, buffer.data(), BUF_SIZE, 0);
    std::ifstream file(argv[2], std::ios::binary);
    unsigned long long total = 0;
    while (file.read(buffer.data(), BUF_SIZE) || file.gcount() > 0) {
        const int sent = send(client, buffer.data(), static_cast<int>(file.gcount()), 0);
        if (sent <= 0) break;
        total += static_cast<unsigned long long>(sent);
    }
    closesocket(client);
    std::printf("{\"bytes\":%llu}\n", total);
    WSACleanup();
    return 0;
}
