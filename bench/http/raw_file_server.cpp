// The baseline of the download benchmark: a bare Winsock loop that serves one
// file over one connection in pieces of PIECE bytes (default BUF_SIZE), read
// with ReadFile and sent with one blocking send each, with no request
// parsing, no list and no headers around it. PIECE 0: the whole file in one
// TransmitFile call instead, to see what the system's own file sending gives.
//
//   raw_file_server PORT FILE [PIECE]
//
// Prints {"listening":PORT} once it accepts, then takes one receive of the
// client's request, sends the file, closes and prints the bytes it sent.
#include <winsock2.h>
#include <windows.h>
#include <mswsock.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/constants.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: raw_file_server PORT FILE [PIECE]\n");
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

    const size_t piece = argc == 4 ? static_cast<size_t>(std::atol(argv[3])) : BUF_SIZE;
    std::vector<char> buffer(piece > BUF_SIZE ? piece : BUF_SIZE);
    recv(client, buffer.data(), BUF_SIZE, 0);
    const HANDLE file = CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    unsigned long long total = 0;
    DWORD got = 0;
    if (piece == 0) {
        LPFN_TRANSMITFILE transmitFile = nullptr;
        GUID id = WSAID_TRANSMITFILE;
        DWORD size = 0;
        LARGE_INTEGER length = {};
        if (WSAIoctl(client, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &transmitFile, sizeof transmitFile,
                     &size, nullptr, nullptr) == 0 &&
            GetFileSizeEx(file, &length) && transmitFile(client, file, 0, 0, nullptr, nullptr, 0)) {
            total = static_cast<unsigned long long>(length.QuadPart);
        }
    }
    while (piece > 0 && file != INVALID_HANDLE_VALUE && ReadFile(file, buffer.data(), static_cast<DWORD>(piece), &got, nullptr) &&
           got > 0) {
        const int sent = send(client, buffer.data(), static_cast<int>(got), 0);
        if (sent <= 0) break;
        total += static_cast<unsigned long long>(sent);
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    closesocket(client);
    std::printf("{\"bytes\":%llu}\n", total);
    WSACleanup();
    return 0;
}
