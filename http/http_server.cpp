// The download server's socket side: the listening socket, the servers that
// take its connections, the file list read from the window, and the answers
// put on the wire. What the answers say is built in http_format.cpp.
#include "http/http_server.h"

#include <process.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/ansi_text.h"
#include "app/bare_name.h"
#include "app/file_list.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "http/http_format.h"

namespace {

constexpr int LISTEN_BACKLOG = 5;

// Connections answered at the same time. A phone that opens the page and then
// sleeps, or a television that downloads a film slowly, holds one of them and
// no more; connections beyond this wait in the listen backlog.
constexpr int HTTP_SERVER_COUNT = 16;

// A client has this long to send its request, and each piece of an answer
// this long to leave, before the connection is dropped: a client that went
// silent must not hold a server for ever.
constexpr DWORD REQUEST_TIMEOUT_MS = 10 * 1000;
constexpr DWORD SEND_TIMEOUT_MS = 60 * 1000;

// The listening socket and the number of servers that still accept on it;
// the last server to leave closes it.
struct HttpListener {
    SOCKET socket;
    std::atomic<int> servers;
};

bool SendText(SOCKET socket, const std::string& text) { return SendAll(socket, text.data(), text.size()); }

void SendPage(SOCKET client)
{
    std::vector<std::string> names;
    for (const std::string& entry : FileListEntries()) names.push_back(BareName(entry));
    SendText(client, BuildPage(names));
}

void SendFile(SOCKET client, const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff end = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    if (end < 0) {
        SendText(client, HTTP_SERVER_ERROR_ANSWER);
        return;
    }
    file.seekg(0);
    if (!SendText(client, BuildDownloadHeader(static_cast<int64_t>(end), Utf8FromAnsi(BareName(path))))) return;
    std::vector<char> buffer(BUF_SIZE);
    while (file.read(buffer.data(), BUF_SIZE) || file.gcount() > 0) {
        if (!SendAll(client, buffer.data(), static_cast<size_t>(file.gcount()))) return;
    }
}

void SendRequestedFile(SOCKET client, const std::string& requestedName)
{
    const std::vector<std::string> entries = FileListEntries();
    const int found = FindRequestedEntry(entries, requestedName);
    if (found < 0) {
        SendText(client, HTTP_NOT_FOUND_ANSWER);
        return;
    }
    SendFile(client, entries[static_cast<size_t>(found)]);
}

// One request, one answer. Only the first receive is looked at.
void ServeConnection(SOCKET client)
{
    SetSocketTimeout(client, SO_RCVTIMEO, REQUEST_TIMEOUT_MS);
    SetSocketTimeout(client, SO_SNDTIMEO, SEND_TIMEOUT_MS);
    char recvBuf[HTTP_RECV_BUFFER_SIZE];
    const int received = recv(client, recvBuf, HTTP_MAX_REQUEST, 0);
    if (received <= 0) return;
    recvBuf[received] = '\0';
    const std::string path = ExtractRequestPath(recvBuf);
    if (IsPagePath(path)) {
        SendPage(client);
    } else {
        SendRequestedFile(client, RequestedName(path));
    }
}

void ServeConnections(HttpListener* listener)
{
    while (g_httpRunning) {
        sockaddr_in clientAddress = {};
        int addressLength = sizeof clientAddress;
        const SOCKET client = accept(listener->socket, reinterpret_cast<sockaddr*>(&clientAddress), &addressLength);
        if (client == INVALID_SOCKET) continue;
        ServeConnection(client);
        closesocket(client);
    }
    if (--listener->servers == 0) {
        closesocket(listener->socket);
        delete listener;
    }
}

unsigned __stdcall ExtraServer(void* listener)
{
    ServeConnections(static_cast<HttpListener*>(listener));
    return 0;
}

// Every server accepts on the one listening socket, each connection going to
// one of them. Fewer servers than planned (a thread that could not start)
// still serve, one connection each at a time.
void StartExtraServers(HttpListener* listener)
{
    for (int i = 1; i < HTTP_SERVER_COUNT; ++i) {
        ++listener->servers;
        const uintptr_t thread = _beginthreadex(nullptr, 0, ExtraServer, listener, 0, nullptr);
        if (thread == 0) {
            --listener->servers;
            return;
        }
        CloseHandle(reinterpret_cast<HANDLE>(thread));
    }
}

void RunHttpWorker()
{
    const SOCKET listening = socket(AF_INET, SOCK_STREAM, 0);
    if (listening == INVALID_SOCKET) return;
    if (!BindToAnyAddress(listening, HTTP_PORT)) {
        closesocket(listening);
        return;
    }
    listen(listening, LISTEN_BACKLOG);
    g_httpRunning = true;
    HttpListener* listener = new HttpListener{listening, {1}};
    StartExtraServers(listener);
    ServeConnections(listener);
}

}  // namespace

void StartHttpServer()
{
    g_httpThread = std::thread(RunHttpWorker);
    g_httpThread.detach();
}

void StopHttpServer() { g_httpRunning = false; }
