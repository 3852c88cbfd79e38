// The baseline of the transfer benchmark: a bare Winsock loop that moves a
// number of bytes over one TCP connection in chunks of BUF_SIZE, the chunk
// size of the program's own data path, with nothing else around it (or, with
// a file named, reading or writing that file as the program does).
//
//   rawsock recv PORT [OUT_FILE]          accept one connection, read to its end
//   rawsock send ADDRESS PORT BYTES [IN_FILE]
//
// Each side prints one JSON line: the bytes it moved and the seconds from
// its first to its last byte.
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/constants.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Receive(unsigned short port, const char* outPath)
{
    const SOCKET listening = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR ||
        listen(listening, 1) == SOCKET_ERROR) {
        std::fprintf(stderr, "cannot listen on %u\n", port);
        return 1;
    }
    std::printf("{\"listening\":%u}\n", port);
    std::fflush(stdout);
    const SOCKET client = accept(listening, nullptr, nullptr);
    closesocket(listening);
    if (client == INVALID_SOCKET) return 1;

    std::ofstream out;
    if (outPath != nullptr) out.open(outPath, std::ios::out | std::ios::binary | std::ios::trunc);
    char buf[BUF_SIZE];
    unsigned long long total = 0;
    std::chrono::steady_clock::time_point first;
    for (;;) {
        const int got = recv(client, buf, BUF_SIZE, 0);
        if (got <= 0) break;
        if (total == 0) first = std::chrono::steady_clock::now();
        if (out.is_open()) out.write(buf, got);
        total += static_cast<unsigned long long>(got);
    }
    const double seconds = total ? SecondsSince(first) : 0.0;
    closesocket(client);
    std::printf("{\"bytes\":%llu,\"seconds\":%.6f}\n", total, seconds);
    return 0;
}

int Send(const char* host, unsigned short port, unsigned long long bytes, const char* inPath)
{
    const SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = inet_addr(host);
    if (connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target) == SOCKET_ERROR) {
        std::fprintf(stderr, "cannot connect to %s:%u\n", host, port);
        return 1;
    }
    std::ifstream in;
    if (inPath != nullptr) in.open(inPath, std::ios::in | std::ios::binary);
    char buf[BUF_SIZE];
    std::memset(buf, 'x', sizeof buf);
    const auto start = std::chrono::steady_clock::now();
    unsigned long long remaining = bytes;
    while (remaining != 0) {
        const int chunk = static_cast<int>(remaining < BUF_SIZE ? remaining : BUF_SIZE);
        if (in.is_open()) in.read(buf, chunk);
        if (send(client, buf, chunk, 0) != chunk) break;
        remaining -= static_cast<unsigned long long>(chunk);
    }
    closesocket(client);
    std::printf("{\"bytes\":%llu,\"seconds\":%.6f}\n", bytes - remaining, SecondsSince(start));
    return remaining == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    WSADATA wsaData;
    if (WSAStartup(MAKEWORD(2, 2), &wsaData) != 0) return 1;
    int result = 2;
    if (argc >= 3 && std::strcmp(argv[1], "recv") == 0) {
        result = Receive(static_cast<unsigned short>(std::atoi(argv[2])), argc > 3 ? argv[3] : nullptr);
    } else if (argc >= 5 && std::strcmp(argv[1], "send") == 0) {
        result = Send(argv[2], static_cast<unsigned short>(std::atoi(argv[3])), std::strtoull(argv[4], nullptr, 10),
                      argc > 5 ? argv[5] : nullptr);
    } else {
        std::fprintf(stderr, "usage: rawsock recv PORT [OUT_FILE] | rawsock send ADDRESS PORT BYTES [IN_FILE]\n");
    }
    WSACleanup();
    return result;
}
