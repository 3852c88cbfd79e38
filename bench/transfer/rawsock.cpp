// The baselines of the transfer benchmark: bare Winsock loops that move data
// over one TCP connection in pieces of TRANSFER_PIECE_SIZE, the piece of the
// program's own data path (or of --piece BYTES, to compare piece sizes),
// with nothing else around each piece. Blocking sockets, one thread.
//
//   rawsock recv PORT [OUT_FILE] [--timeout MS] [--piece BYTES]
//       accepts one connection and reads it to its end, into memory or into
//       OUT_FILE (a receive of up to a piece, then a write of it);
//       then closes. Prints the seconds from its first to its last byte.
//       With --timeout the connection has a receive time-out (SO_RCVTIMEO),
//       as the program's has.
//   rawsock send ADDRESS PORT BYTES [IN_FILE] [--batch NAME] [--go FLAG_FILE] [--piece BYTES]
//   rawsock send ADDRESS PORT --list LIST_FILE [--batch] [--go FLAG_FILE] [--piece BYTES]
//       sends BYTES from memory or from IN_FILE (a read of a piece, then a
//       send of it), or each file named in LIST_FILE (one path a
//       line) in turn. With --batch a transfer header goes first (one file
//       NAME, or the files of the list under their bare names), so that a
//       copy of the program takes it as a batch; with --go the data waits
//       until FLAG_FILE exists (the receiving user's Yes). After the data it
//       half-closes and waits for the receiver to close. Prints the seconds
//       from its first data byte to the receiver's close.
//   rawsock create FOLDER COUNT SIZE [--piece BYTES]
//       creates COUNT files of SIZE bytes in FOLDER (create, write in
//       pieces, close): the floor of storing a batch of small files.
//
// Each prints one JSON line: the bytes it moved and the seconds.
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/bare_name.h"
#include "app/constants.h"
#include "transfer/transfer_header.h"

namespace {

using Clock = std::chrono::steady_clock;

// The piece every loop moves: the program's, unless --piece says otherwise.
size_t g_piece = TRANSFER_PIECE_SIZE;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void PrintResult(unsigned long long bytes, double seconds)
{
    std::printf("{\"bytes\":%llu,\"seconds\":%.6f}\n", bytes, seconds);
}

bool SendAllBytes(SOCKET s, const char* data, size_t length)
{
    while (length > 0) {
        const int sent = send(s, data, static_cast<int>(length), 0);
        if (sent <= 0) return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

int Receive(unsigned short port, const char* outPath, DWORD timeoutMs)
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
    if (timeoutMs != 0)
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);

    HANDLE out = INVALID_HANDLE_VALUE;
    if (outPath != nullptr)
        out = CreateFileA(outPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::vector<char> buf(g_piece);
    unsigned long long total = 0;
    Clock::time_point first;
    for (;;) {
        const int got = recv(client, buf.data(), static_cast<int>(buf.size()), 0);
        if (got <= 0) break;
        if (total == 0) first = Clock::now();
        DWORD written = 0;
        if (out != INVALID_HANDLE_VALUE) WriteFile(out, buf.data(), static_cast<DWORD>(got), &written, nullptr);
        total += static_cast<unsigned long long>(got);
    }
    const double seconds = total ? SecondsSince(first) : 0.0;
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    closesocket(client);
    PrintResult(total, seconds);
    return 0;
}

struct Source {
    std::vector<std::string> paths;  // empty: BYTES from memory
    std::vector<uint64_t> sizes;
    std::string inPath;
    std::string batchName;
    bool batch = false;
    std::string goFlag;
};

uint64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Sends `bytes` read from `file` (or from memory when it is invalid).
bool SendData(SOCKET s, HANDLE file, uint64_t bytes, std::vector<char>& buf)
{
    while (bytes != 0) {
        const DWORD chunk = static_cast<DWORD>(bytes < buf.size() ? bytes : buf.size());
        DWORD got = chunk;
        if (file != INVALID_HANDLE_VALUE && !ReadFile(file, buf.data(), chunk, &got, nullptr)) return false;
        if (got == 0 || !SendAllBytes(s, buf.data(), got)) return false;
        bytes -= got;
    }
    return true;
}

HANDLE OpenForReading(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

int Send(const char* host, unsigned short port, const Source& source)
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
    if (source.batch) {
        std::vector<TransferFile> files;
        if (source.paths.empty()) files.push_back(TransferFile{source.batchName, source.sizes[0]});
        for (size_t i = 0; i < source.paths.size(); ++i)
            files.push_back(TransferFile{BareName(source.paths[i]), source.sizes[i]});
        for (const std::string& piece : BuildTransferHeader(files)) SendAllBytes(client, piece.data(), piece.size());
    }
    while (!source.goFlag.empty() && GetFileAttributesA(source.goFlag.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(5);

    std::vector<char> buf(g_piece, 'x');
    unsigned long long total = 0;
    bool ok = true;
    const auto start = Clock::now();
    if (source.paths.empty()) {
        const HANDLE in = source.inPath.empty() ? INVALID_HANDLE_VALUE : OpenForReading(source.inPath);
        ok = SendData(client, in, source.sizes[0], buf);
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        total = source.sizes[0];
    } else {
        for (size_t i = 0; ok && i < source.paths.size(); ++i) {
            const HANDLE in = OpenForReading(source.paths[i]);
            ok = in != INVALID_HANDLE_VALUE && SendData(client, in, source.sizes[i], buf);
            if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
            total += source.sizes[i];
        }
    }
    // Delivered once the receiver has taken everything and closed.
    shutdown(client, SD_SEND);
    while (ok && recv(client, buf.data(), static_cast<int>(buf.size()), 0) > 0) {
    }
    const double seconds = SecondsSince(start);
    closesocket(client);
    PrintResult(ok ? total : 0, seconds);
    return ok ? 0 : 1;
}

int Create(const std::string& folder, unsigned count, unsigned size)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    std::vector<char> buf(g_piece, 'x');
    const auto start = Clock::now();
    for (unsigned i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "\\f%05u.bin", i);
        const HANDLE file =
            CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        for (unsigned left = size; left > 0;) {
            const DWORD piece = static_cast<DWORD>(left < buf.size() ? left : buf.size());
            DWORD written = 0;
            WriteFile(file, buf.data(), piece, &written, nullptr);
            left -= piece;
        }
        CloseHandle(file);
    }
    PrintResult(static_cast<unsigned long long>(count) * size, SecondsSince(start));
    return 0;
}

std::vector<std::string> ReadLines(const char* path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::in | std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

int SendCommand(int argc, char** argv)
{
    Source source;
    int i = 4;
    if (std::strcmp(argv[4], "--list") == 0 && argc > 5) {
        source.paths = ReadLines(argv[5]);
        for (const std::string& path : source.paths) source.sizes.push_back(FileSize(path));
        i = 6;
    } else {
        source.sizes.push_back(std::strtoull(argv[4], nullptr, 10));
        i = 5;
        if (i < argc && argv[i][0] != '-') source.inPath = argv[i++];
    }
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--batch") == 0) {
            source.batch = true;
            if (source.paths.empty() && i + 1 < argc) source.batchName = argv[++i];
        } else if (std::strcmp(argv[i], "--go") == 0 && i + 1 < argc) {
            source.goFlag = argv[++i];
        }
    }
    return Send(argv[2], static_cast<unsigned short>(std::atoi(argv[3])), source);
}

}  // namespace

// Takes "--piece BYTES" out of the arguments.
int TakePieceOption(int argc, char** argv)
{
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--piece") == 0 && i + 1 < argc) {
            g_piece = static_cast<size_t>(std::strtoull(argv[++i], nullptr, 10));
            continue;
        }
        argv[kept++] = argv[i];
    }
    return kept;
}

int main(int argc, char** argv)
{
    argc = TakePieceOption(argc, argv);
    if (g_piece == 0) return 2;
    WSADATA wsaData;
    if (WSAStartup(MAKEWORD(2, 2), &wsaData) != 0) return 1;
    int result = 2;
    if (argc >= 3 && std::strcmp(argv[1], "recv") == 0) {
        const char* outPath = nullptr;
        DWORD timeoutMs = 0;
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
                timeoutMs = static_cast<DWORD>(std::atoi(argv[++i]));
            else
                outPath = argv[i];
        }
        result = Receive(static_cast<unsigned short>(std::atoi(argv[2])), outPath, timeoutMs);
    } else if (argc >= 5 && std::strcmp(argv[1], "send") == 0) {
        result = SendCommand(argc, argv);
    } else if (argc >= 5 && std::strcmp(argv[1], "create") == 0) {
        result = Create(argv[2], static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4])));
    } else {
        std::fprintf(stderr, "usage: see the comment at the top of rawsock.cpp\n");
    }
    WSACleanup();
    return result;
}
