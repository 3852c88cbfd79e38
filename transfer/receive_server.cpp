// The receiving worker: accepts one batch at a time on TCP_PORT, reads its
// header, asks the user through the window thread and, when the user accepts,
// writes the files into the Received folder.
#include "transfer/receive_server.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/progress.h"
#include "app/progress_calc.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "app/transfer_result.h"
#include "transfer/partial_file.h"
#include "transfer/progress_pacing.h"
#include "transfer/receive_dialog.h"
#include "transfer/received_name.h"
#include "transfer/transfer_header.h"

namespace {

constexpr int LISTEN_BACKLOG = 5;

// A healthy sender never leaves the connection silent this long while the
// receiver reads: it writes the header right after connecting and the data
// as soon as its buffers drain (while the request is open the receiver does
// not read, so the user may take as long as they like). A peer that stalls
// longer counts as a broken connection, so it cannot hold every later batch.
constexpr DWORD RECEIVE_TIMEOUT_MS = TRANSFER_SILENCE_TIMEOUT_S * 1000;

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

// The worker's own count of the accepted batch (the shared counters may be
// reset meanwhile by an outgoing batch): it tells the last piece and how far
// the batch got.
struct IncomingProgress {
    uint64_t total = 0;
    uint64_t moved = 0;
    ProgressPacer pacer;
};

void CountPiece(IncomingProgress& progress, uint64_t bytes)
{
    progress.moved += bytes;
    const uint64_t moved = g_sentBytes += bytes;
    if (ShouldPostProgress(progress.pacer, SteadyClockNs(), progress.moved == progress.total))
        PostMessageA(g_hMainWnd, WM_TRANSFER_PROGRESS, static_cast<WPARAM>(g_totalBytes.load()),
                     static_cast<LPARAM>(moved));
}

// Why a receive gave nothing: the sender's silence past the time-out, or a
// connection that closed or failed.
TransferEnd ReceiveFailure() { return WSAGetLastError() == WSAETIMEDOUT ? TransferEnd::SenderSilent : TransferEnd::ConnectionBroken; }

// The batch as it comes off the connection, header and data. One receive
// takes up to a chunk of the stream, across the ends of fields and files, so
// a header of thousands of names and a batch of small files need a receive
// for a chunk rather than one for every field and every file.
struct BatchStream {
    SOCKET connection = INVALID_SOCKET;
    // The most the stream may still bring: unknown (unbounded) until the
    // header is read, then the data the header announced.
    uint64_t unreceived = UINT64_MAX;
    char chunk[BUF_SIZE];
    size_t chunkBegin = 0;  // the bytes of `chunk` not handed out yet
    size_t chunkEnd = 0;
};

// Receives the next chunk; Complete, or why none came.
TransferEnd ReceiveChunk(BatchStream& stream)
{
    const int toRead = static_cast<int>(std::min<uint64_t>(BUF_SIZE, stream.unreceived));
    const int received = recv(stream.connection, stream.chunk, toRead, 0);
    if (received == 0) return TransferEnd::ConnectionBroken;
    if (received < 0) return ReceiveFailure();
    stream.chunkBegin = 0;
    stream.chunkEnd = static_cast<size_t>(received);
    stream.unreceived -= static_cast<uint64_t>(received);
    return TransferEnd::Complete;
}

// Fills `dest` with the stream's next `count` bytes; false when the
// connection closed, failed or stayed silent first.
bool ReadHeaderBytes(BatchStream& stream, char* dest, size_t count)
{
    while (count != 0) {
        if (stream.chunkBegin == stream.chunkEnd && ReceiveChunk(stream) != TransferEnd::Complete) return false;
        const size_t piece = std::min(stream.chunkEnd - stream.chunkBegin, count);
        std::memcpy(dest, stream.chunk + stream.chunkBegin, piece);
        stream.chunkBegin += piece;
        dest += piece;
        count -= piece;
    }
    return true;
}

// After the header: from here on the stream brings the announced data and
// nothing else.
void ExpectData(BatchStream& stream, uint64_t dataBytes)
{
    const uint64_t buffered = stream.chunkEnd - stream.chunkBegin;
    stream.unreceived = dataBytes > buffered ? dataBytes - buffered : 0;
}

// Whether bytes past the batch's end came with its last chunk: the sender
// sent more than it announced.
bool ReadPastTheBatch(const BatchStream& stream) { return stream.chunkBegin != stream.chunkEnd; }

// Writes one file's announced bytes into `file` as they arrive. Complete, or
// why it stopped.
TransferEnd ReceiveFileData(BatchStream& stream, PartialFile& file, uint64_t size, IncomingProgress& progress)
{
    uint64_t remaining = size;
    while (remaining != 0) {
        if (stream.chunkBegin == stream.chunkEnd) {
            const TransferEnd received = ReceiveChunk(stream);
            if (received != TransferEnd::Complete) return received;
        }
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(stream.chunkEnd - stream.chunkBegin, remaining));
        if (!WritePartialFile(file, stream.chunk + stream.chunkBegin, piece)) return TransferEnd::WriteFailed;
        stream.chunkBegin += piece;
        remaining -= piece;
        CountPiece(progress, piece);
    }
    return TransferEnd::Complete;
}

// Receives file `index` of the pending offer and puts it in place. Complete,
// or why the batch stops here: the file then leaves nothing behind, and an
// older file of its name stays as it was.
TransferEnd ReceiveOneFile(BatchStream& stream, size_t index, BatchStore& batch, IncomingProgress& progress,
                           TransferResult& result)
{
    const std::optional<std::string> name = ReceivedFileName(g_acceptFileNames[index]);
    if (!name) return TransferEnd::NameUnstorable;
    const uint64_t size = g_acceptFileSizes[index];
    PartialFile file;
    if (!CreatePartialFile(batch, size, file)) return TransferEnd::WriteFailed;
    const TransferEnd received = ReceiveFileData(stream, file, size, progress);
    if (received != TransferEnd::Complete) {
        DiscardPartialFile(file);
        return received;
    }
    const Placement placement = PlacePartialFile(file, *name, batch);
    if (placement == Placement::Failed) return TransferEnd::WriteFailed;
    ++result.filesArrived;
    if (placement == Placement::Renumbered) ++result.filesRenumbered;
    return TransferEnd::Complete;
}

// Stores the files of the pending offer, in order, each under its final name
// only once it is complete. Stops at the first file that cannot be stored
// whole; no later file is touched, and the files before it stay.
TransferResult ReceiveOfferedFiles(BatchStream& stream)
{
    TransferResult result;
    result.side = TransferSide::Receiving;
    result.filesInBatch = static_cast<uint32_t>(g_acceptFileNames.size());
    IncomingProgress progress;
    for (uint64_t size : g_acceptFileSizes) progress.total += size;
    BatchStore batch(g_acceptFileNames);

    for (size_t i = 0; i < g_acceptFileNames.size() && result.end == TransferEnd::Complete; ++i)
        result.end = ReceiveOneFile(stream, i, batch, progress, result);
    result.barPosition = progress.total == 0 ? 0 : ProgressPosition(progress.total, progress.moved);
    return result;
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

// Receives the data of the accepted pending offer into the Received folder,
// then closes the connection.
void DoReceiveFiles(BatchStream& stream)
{
    MakeReceivedFolder();
    const TransferResult result = ReceiveOfferedFiles(stream);
    // An orderly close tells the sender that every file arrived and is in
    // place; anything short of that resets the connection instead, as does a
    // stream longer than its header said (it would have been reset for the
    // bytes left unread).
    if (result.end == TransferEnd::Complete && !ReadPastTheBatch(stream)) {
        closesocket(stream.connection);
    } else {
        CloseAbortively(stream.connection);
    }
    PostTransferDone(result);
}

void ServeConnection(SOCKET client, const sockaddr_in& clientAddr)
{
    SetSocketTimeout(client, SO_RCVTIMEO, RECEIVE_TIMEOUT_MS);
    // Large: a chunk of the stream.
    auto stream = std::make_unique<BatchStream>();
    stream->connection = client;
    const std::optional<std::vector<TransferFile>> offer = ParseTransferHeader(
        [&stream](char* dest, size_t count) { return ReadHeaderBytes(*stream, dest, count); });
    if (!offer) {
        CloseAbortively(client);
        return;
    }
    uint64_t dataBytes = 0;
    for (const TransferFile& file : *offer) dataBytes += file.size;
    ExpectData(*stream, dataBytes);
    PublishOffer(clientAddr, *offer);
    if (!AskUser(client)) {
        CloseAbortively(client);
        return;
    }
    if (g_acceptResult == 1) {
        DoReceiveFiles(*stream);
    } else {
        // A refusal resets the connection, so the sender learns it at once,
        // even when all it sent fitted in the buffers and nothing is pending.
        CloseAbortively(client);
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
    FixReceivedFolder();
    // Counted before the thread exists, so shutdown never misses it.
    ++g_workersUsingSharedObjects;
    g_tcpThread = std::thread([] {
        RemoveLeftPartialFiles();
        AcceptBatches();
        --g_workersUsingSharedObjects;
    });
    g_tcpThread.detach();
}

bool IncomingBatchRunning() { return false; }

void OnAcceptRequest(WPARAM, LPARAM lParam)
{
    char* ip = reinterpret_cast<char*>(lParam);
    const std::string sender = ip;
    ShowReceiveDialog(sender.c_str(), g_acceptFileNames, g_acceptFileSizes);
    free(ip);
}
