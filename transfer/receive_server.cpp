// The receiving worker: accepts one batch at a time on TCP_PORT, reads its
// header, asks the user through the window thread and, when the user accepts,
// writes the files into the Received folder.
#include "transfer/receive_server.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "app/progress.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "transfer/progress_pacing.h"
#include "transfer/receive_dialog.h"
#include "transfer/received_name.h"
#include "transfer/transfer_header.h"

namespace {

constexpr char RECEIVED_FOLDER[] = "Received";
constexpr char RECEIVED_FOLDER_PREFIX[] = "Received\\";
constexpr int LISTEN_BACKLOG = 5;

// A healthy sender never leaves the connection silent this long while the
// receiver reads: it writes the header right after connecting and the data
// as soon as its buffers drain (while the request is open the receiver does
// not read, so the user may take as long as they like). A peer that stalls
// longer counts as a broken connection, so it cannot hold every later batch.
constexpr DWORD RECEIVE_TIMEOUT_MS = 30000;

// Repeats the receive until all `count` bytes have arrived; false when the
// peer closes, the connection fails or it stays silent past the time-out.
bool ReceiveExactly(SOCKET connection, char* dest, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const int want = static_cast<int>(std::min<size_t>(count - done, BUF_SIZE));
        const int received = recv(connection, dest + done, want, 0);
        if (received <= 0) return false;
        done += static_cast<size_t>(received);
    }
    return true;
}

void PublishOffer(const sockaddr_in& clientAddr, const std::vector<TransferFile>& files)
{
    g_acceptSenderIP = inet_ntoa(clientAddr.sin_addr);
    g_acceptFileNames.clear();
    g_acceptFileSizes.clear();
    for (const TransferFile& file : files) {
        g_acceptFileNames.push_back(file.name);
        g_acceptFileSizes.push_back(file.size);
    }
}

enum class FileOutcome { Complete, ConnectionEnded, WriteFailed };

// Receives one file's announced bytes into `out`, piece by piece as they
// arrive, reporting progress paced as progress_pacing.h explains (the last
// piece of the batch always).
FileOutcome ReceiveFileData(SOCKET client, std::ofstream& out, uint64_t size, ProgressPacer& pacer, bool lastFile)
{
    char buffer[BUF_SIZE];
    uint64_t remaining = size;
    while (remaining != 0) {
        const int toRead = static_cast<int>(std::min<uint64_t>(BUF_SIZE, remaining));
        const int received = recv(client, buffer, toRead, 0);
        if (received <= 0) return FileOutcome::ConnectionEnded;
        out.write(buffer, received);
        remaining -= static_cast<uint64_t>(received);
        const uint64_t moved = g_sentBytes += static_cast<uint64_t>(received);
        if (ShouldPostProgress(pacer, SteadyClockNs(), lastFile && remaining == 0))
            PostMessageA(g_hMainWnd, WM_TRANSFER_PROGRESS, static_cast<WPARAM>(g_totalBytes.load()),
                         static_cast<LPARAM>(moved));
        if (!out) return FileOutcome::WriteFailed;
    }
    return FileOutcome::Complete;
}

// Stores the files of the pending offer, in order. Stops at a name that
// cannot be stored and at a file that cannot be written; once the connection
// has ended, the remaining files are created empty without waiting on it again.
void ReceiveOfferedFiles(SOCKET client)
{
    bool connectionOpen = true;
    ProgressPacer pacer;
    for (size_t i = 0; i < g_acceptFileNames.size(); ++i) {
        const std::optional<std::string> name = ReceivedFileName(g_acceptFileNames[i]);
        if (!name) return;
        const std::string path = RECEIVED_FOLDER_PREFIX + *name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) return;

        FileOutcome outcome = FileOutcome::ConnectionEnded;
        if (connectionOpen)
            outcome = ReceiveFileData(client, out, g_acceptFileSizes[i], pacer, i + 1 == g_acceptFileNames.size());
        out.close();
        if (outcome == FileOutcome::WriteFailed || out.fail()) {
            // A file that could not be written whole (disk full) must not be
            // left looking like a received one; the batch ends here.
            DeleteFileA(path.c_str());
            return;
        }
        if (outcome == FileOutcome::ConnectionEnded) connectionOpen = false;
    }
}

// Hands the offer to the window thread and waits for the user's answer.
// Returns false when the request could not be posted: no answer will come.
bool AskUser(SOCKET client)
{
    char* ipStr = _strdup(g_acceptSenderIP.c_str());
    if (ipStr == nullptr) return false;
    if (!PostMessageA(g_hMainWnd, WM_ACCEPT_REQUEST, static_cast<WPARAM>(client), reinterpret_cast<LPARAM>(ipStr))) {
        free(ipStr);
        return false;
    }
    WaitForSingleObject(g_hAcceptEvent, INFINITE);
    return true;
}

void ServeConnection(SOCKET client, const sockaddr_in& clientAddr)
{
    SetSocketTimeout(client, SO_RCVTIMEO, RECEIVE_TIMEOUT_MS);
    const std::optional<std::vector<TransferFile>> offer =
        ParseTransferHeader([client](char* dest, size_t count) { return ReceiveExactly(client, dest, count); });
    if (!offer) {
        closesocket(client);
        return;
    }
    PublishOffer(clientAddr, *offer);
    if (!AskUser(client)) {
        closesocket(client);
        return;
    }
    if (g_acceptResult == 1) {
        DoReceiveFiles(client);
    } else {
        closesocket(client);
    }
    ResetEvent(g_hAcceptEvent);
}

// Creates, binds and publishes the listening socket; INVALID_SOCKET when the
// worker cannot serve (no socket, port taken, or shutdown came first).
SOCKET OpenListeningSocket()
{
    const SOCKET listenSock = socket(AF_INET, SOCK_STREAM, 0);
    if (listenSock == INVALID_SOCKET) return INVALID_SOCKET;
    if (!BindToAnyAddress(listenSock, TCP_PORT)) {
        closesocket(listenSock);
        return INVALID_SOCKET;
    }
    listen(listenSock, LISTEN_BACKLOG);
    g_listenSocket = listenSock;
    // Shutdown may have looked for the socket before it was published; then
    // nobody would close it and wake the accept, so close it here (once).
    if (!g_bRunning) {
        const SOCKET unpublished = g_listenSocket.exchange(INVALID_SOCKET);
        if (unpublished != INVALID_SOCKET) closesocket(unpublished);
        return INVALID_SOCKET;
    }
    return listenSock;
}

void AcceptBatches()
{
    const SOCKET listenSock = OpenListeningSocket();
    if (listenSock == INVALID_SOCKET) return;
    while (g_bRunning) {
        sockaddr_in clientAddr = {};
        int addrLen = sizeof clientAddr;
        const SOCKET client = accept(listenSock, reinterpret_cast<sockaddr*>(&clientAddr), &addrLen);
        if (client == INVALID_SOCKET) continue;  // the loop test ends it at shutdown
        if (!g_bRunning) {
            closesocket(client);
            break;
        }
        ServeConnection(client, clientAddr);
    }
    // The listening socket is StopNetwork's to close.
}

}  // namespace

void StartTCPServer()
{
    // Counted before the thread exists, so shutdown never misses it.
    ++g_workersUsingSharedObjects;
    g_tcpThread = std::thread([] {
        AcceptBatches();
        --g_workersUsingSharedObjects;
    });
    g_tcpThread.detach();
}

void DoReceiveFiles(SOCKET client)
{
    CreateDirectoryA(RECEIVED_FOLDER, nullptr);
    ReceiveOfferedFiles(client);
    closesocket(client);
    PostTransferDone();
}

void OnAcceptRequest(WPARAM, LPARAM lParam)
{
    char* ip = reinterpret_cast<char*>(lParam);
    const std::string sender = ip;
    ShowReceiveDialog(sender.c_str(), g_acceptFileNames);
    free(ip);
}
