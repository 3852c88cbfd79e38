// The sending side of a batch: the Send command on the window thread (checks,
// measuring) and the send worker that connects and writes the transfer stream.
#include "transfer/send_files.h"

#include <process.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "app/ansi_text.h"
#include "app/bare_name.h"
#include "app/child_control.h"
#include "app/file_list.h"
#include "app/ipv4_address.h"
#include "app/progress.h"
#include "app/progress_calc.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "app/texts.h"
#include "app/transfer_result.h"
#include "discovery/target.h"
#include "transfer/progress_pacing.h"
#include "transfer/transfer_header.h"

namespace {

// How long Send waits for the target to take the connection. A device on the
// LAN answers within milliseconds; this leaves room for one lost first packet
// (Windows repeats it after 3 s), but a device that has gone no longer holds
// the user for the 21 s an unanswered connect takes on Windows.
constexpr std::chrono::milliseconds CONNECT_TIMEOUT{5000};

// The wait for the connection is cut into slices of this length, so that it
// ends soon after the program starts to close.
constexpr long CONNECT_WAIT_SLICE_US = 100 * 1000;

// Set from the moment Send starts a batch (the connect included) until its
// worker has closed the connection. The completion of an incoming batch
// re-enables Send while an outgoing one may still run; this flag keeps a
// second outgoing batch from starting beside it on the same counters.
std::atomic<bool> s_outgoingBatchRunning{false};

// What SendFiles hands over to the send worker's thread.
struct OutgoingBatch {
    SOCKET client;
    sockaddr_in target;
    std::wstring targetName;  // a typed name that the worker looks up first; empty for an address
    uint64_t totalSize;
    std::vector<std::string> filePaths;
    std::vector<uint64_t> fileSizes;
};

// The target of the batch under way, as Send took it (window thread), and
// the address the worker found for a typed name.
SendTarget s_batchTarget;
std::atomic<uint32_t> s_resolvedAddress{0};
// WM_SEND_CONNECTED's wParam when the typed name did not resolve.
constexpr WPARAM TARGET_NOT_FOUND = 2;

void ShowBox(const char* text, const char* title) { MessageBoxA(g_hMainWnd, text, title, MB_OK); }

// The size to announce for a file: its size now, or 0 when it does not open
// or its size cannot be read. A file announced with 0 carries no data.
uint64_t MeasureFile(const std::string& path)
{
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size = {};
    const bool measured = GetFileSizeEx(file, &size) != FALSE && size.QuadPart >= 0;
    CloseHandle(file);
    return measured ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// Waits until a connect under way has succeeded or failed, for at most
// CONNECT_TIMEOUT, or until the program closes.
bool WaitForConnect(SOCKET client)
{
    const auto deadline = std::chrono::steady_clock::now() + CONNECT_TIMEOUT;
    while (g_bRunning && std::chrono::steady_clock::now() < deadline) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(client, &writable);
        FD_SET(client, &failed);
        timeval slice = {0, CONNECT_WAIT_SLICE_US};
        const int ready = select(0, nullptr, &writable, &failed, &slice);
        if (ready == SOCKET_ERROR || FD_ISSET(client, &failed)) return false;
        if (FD_ISSET(client, &writable)) {
            int error = 0;
            int length = sizeof error;
            getsockopt(client, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
            return error == 0;
        }
    }
    return false;
}

// Connects without ever blocking for longer than CONNECT_TIMEOUT, then puts
// the socket back in blocking mode for the data loop.
bool ConnectWithin(SOCKET client, const sockaddr_in& target)
{
    u_long nonBlocking = 1;
    ioctlsocket(client, FIONBIO, &nonBlocking);
    bool connected = connect(client, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) connected = WaitForConnect(client);
    u_long blocking = 0;
    ioctlsocket(client, FIONBIO, &blocking);
    return connected;
}

// The send worker's thread: connects, and once the window has taken the
// connection (and reset the display for the batch, before any progress of
// it can arrive), writes the batch.
unsigned __stdcall SendWorkerThread(void* param)
{
    std::unique_ptr<OutgoingBatch> batch(static_cast<OutgoingBatch*>(param));
    if (!batch->targetName.empty()) {
        const std::optional<uint32_t> address = ResolveTargetName(batch->targetName);
        if (!address) {
            closesocket(batch->client);
            PostToMainWindowUntilTaken(WM_SEND_CONNECTED, TARGET_NOT_FOUND, 0);
            return 0;
        }
        s_resolvedAddress = *address;
        batch->target.sin_addr.s_addr = htonl(*address);
    }
    if (!ConnectWithin(batch->client, batch->target)) {
        closesocket(batch->client);
        PostToMainWindowUntilTaken(WM_SEND_CONNECTED, FALSE, 0);
        return 0;
    }
    if (SendMessageA(g_hMainWnd, WM_SEND_CONNECTED, TRUE, static_cast<LPARAM>(batch->totalSize)) == 0) {
        // The window is gone: the program is closing.
        closesocket(batch->client);
        s_outgoingBatchRunning = false;
        return 0;
    }
    SendFilesWorker(batch->client, std::move(batch->filePaths), std::move(batch->fileSizes));
    return 0;
}

// A receiver whose user has not accepted reads nothing past the header, so
// until then the connection takes only what the buffers on both computers
// hold: a few MiB (Linux grows them to 4 and 6 MiB at most, Windows' tuned
// receive window to 16 MiB). A reset before more than this has gone out is
// taken for a refusal; after it, the receiver was reading and the
// connection broke.
constexpr uint64_t UNREAD_BUFFERS_BOUND = 32ull << 20;
// A send that waited this long for room and then went through waited for the
// receiving user's Yes: the receiver has been reading since, and a reset
// after it is a broken connection, however little had gone out.
constexpr ULONGLONG ANSWER_WAIT_MS = 1000;

// The worker's own count of the batch, beside the shared counters (which an
// incoming batch may reset meanwhile): it tells the batch's last chunk, how
// far it got, and whether the receiver must have been reading.
struct BatchProgress {
    uint64_t total = 0;
    uint64_t sent = 0;
    ProgressPacer pacer;
    int sendError = 0;  // why the send that ended the batch failed; 0 when shutdown ended it
    bool receiverReading = false;  // data went through after a wait for the receiving user's answer
};

// The batch on its way out: what goes into the connection is gathered into
// chunks of BUF_SIZE, across the ends of header fields and of files, so a
// header of thousands of names and a batch of small files take a send per
// chunk rather than one per field and per file.
struct OutgoingStream {
    SOCKET client = INVALID_SOCKET;
    char chunk[BUF_SIZE];
    size_t filled = 0;      // bytes in `chunk`
    size_t dataInChunk = 0;  // of them, file data (the progress counts data only)
};

// Counts the data that went out and reports it to the window, paced (see
// progress_pacing.h). A message that cannot be posted is simply skipped: the
// next one carries the running count.
void CountData(BatchProgress& progress, uint64_t bytes)
{
    progress.sent += bytes;
    const uint64_t sentBytes = g_sentBytes.fetch_add(bytes) + bytes;
    if (!ShouldPostProgress(progress.pacer, SteadyClockNs(), progress.sent == progress.total)) return;
    PostMessageA(g_hMainWnd, WM_TRANSFER_PROGRESS, static_cast<WPARAM>(g_totalBytes.load()),
                 static_cast<LPARAM>(sentBytes));
}

// Sends what the chunk holds. False as soon as the send fails (the reason
// is kept) or the program is shutting down.
bool SendChunk(OutgoingStream& out, BatchProgress& progress)
{
    if (!g_bRunning) return false;
    if (out.filled == 0) return true;
    const ULONGLONG before = GetTickCount64();
    if (!SendAll(out.client, out.chunk, out.filled)) {
        progress.sendError = WSAGetLastError();
        return false;
    }
    if (GetTickCount64() - before >= ANSWER_WAIT_MS) progress.receiverReading = true;
    const size_t data = out.dataInChunk;
    out.filled = 0;
    out.dataInChunk = 0;
    if (data != 0) CountData(progress, data);
    return true;
}

// Adds header bytes to the chunk, sending it whenever it is full.
bool PutHeaderBytes(OutgoingStream& out, const char* bytes, size_t length, BatchProgress& progress)
{
    while (length != 0) {
        const size_t piece = std::min(length, sizeof out.chunk - out.filled);
        std::memcpy(out.chunk + out.filled, bytes, piece);
        out.filled += piece;
        bytes += piece;
        length -= piece;
        if (out.filled == sizeof out.chunk && !SendChunk(out, progress)) return false;
    }
    return true;
}

// The header goes out in chunks of its own, so that the data of a large
// file is read from the disk in whole chunks.
bool SendHeader(OutgoingStream& out, const std::vector<std::string>& filePaths, const std::vector<uint64_t>& fileSizes,
                BatchProgress& progress)
{
    std::vector<TransferFile> files;
    files.reserve(filePaths.size());
    for (size_t i = 0; i < filePaths.size(); ++i) files.push_back(TransferFile{BareName(filePaths[i]), fileSizes[i]});
    for (const std::string& piece : BuildTransferHeader(files)) {
        if (!PutHeaderBytes(out, piece.data(), piece.size(), progress)) return false;
    }
    return SendChunk(out, progress);
}

// Puts exactly `announced` bytes of one file into the stream, reading at
// most a chunk at a time. The receiver divides the stream by the announced
// sizes alone, so bytes that the file no longer gives (it shrank, or no
// longer opens) go out as zeros: otherwise the receiver would take the
// following files' bytes as the rest of this one. False as soon as a send
// fails (nothing more is read for a connection that is gone) or the program
// is shutting down.
bool PutFileData(OutgoingStream& out, const std::string& path, uint64_t announced, BatchProgress& progress)
{
    // Shared as the C runtime's streams share: another program may have the
    // file open, also for writing.
    const HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    bool readable = in != INVALID_HANDLE_VALUE;
    bool sent = true;
    uint64_t remaining = announced;
    while (remaining != 0 && sent) {
        const DWORD toRead = static_cast<DWORD>(std::min<uint64_t>(sizeof out.chunk - out.filled, remaining));
        char* const into = out.chunk + out.filled;
        DWORD bytes = 0;
        if (readable && !ReadFile(in, into, toRead, &bytes, nullptr)) readable = false;
        if (bytes < toRead) std::memset(into + bytes, 0, toRead - bytes);
        out.filled += toRead;
        out.dataInChunk += toRead;
        remaining -= toRead;
        if (out.filled == sizeof out.chunk) sent = SendChunk(out, progress);
    }
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    return sent;
}

// What a failed send or receive on the connection means for the batch. A
// reset from the receiver (Wine reports a send after one as a shut-down
// connection) is a refusal while the receiver cannot have read any data yet;
// anything else is a broken connection.
TransferEnd ConnectionFailure(int error, const BatchProgress& progress)
{
    const bool resetByReceiver = error == WSAECONNRESET || error == WSAESHUTDOWN;
    const bool receiverMayNotHaveRead = !progress.receiverReading && progress.sent <= UNREAD_BUFFERS_BOUND;
    return resetByReceiver && receiverMayNotHaveRead ? TransferEnd::Refused : TransferEnd::ConnectionBroken;
}

// After the last byte: says so (half-close) and waits, bounded, for the
// receiver to close. It closes in order only once every file is stored, and
// resets the connection when it refused or failed.
TransferEnd AwaitReceiverClose(SOCKET client, const BatchProgress& progress)
{
    if (shutdown(client, SD_SEND) == SOCKET_ERROR) return ConnectionFailure(WSAGetLastError(), progress);
    const ULONGLONG deadline = GetTickCount64() + TRANSFER_SILENCE_TIMEOUT_S * 1000ull;
    char ignored[256];
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return TransferEnd::NoConfirmation;
        SetSocketTimeout(client, SO_RCVTIMEO, static_cast<DWORD>(deadline - now));
        const int received = recv(client, ignored, sizeof ignored, 0);
        if (received == 0) return EndOfStreamWasReset(client) ? ConnectionFailure(WSAECONNRESET, progress) : TransferEnd::Complete;
        if (received < 0) {
            const int error = WSAGetLastError();
            return error == WSAETIMEDOUT ? TransferEnd::NoConfirmation : ConnectionFailure(error, progress);
        }
        // A receiver never writes; whatever one does is not looked at.
    }
}

// Hands the batch to a new send worker, which connects and sends. Send is
// disabled from here on; a second press meanwhile starts nothing. False when
// no thread can be made; the batch is then still the caller's.
bool StartSendWorker(std::unique_ptr<OutgoingBatch>& batch)
{
    s_outgoingBatchRunning = true;
    g_bTransferring = true;
    EnableWindow(g_hBtnSend, FALSE);
    // _beginthreadex rather than CreateThread: the worker uses the C runtime,
    // which sets itself up for threads started this way.
    const HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SendWorkerThread, batch.get(), 0, nullptr));
    if (thread == nullptr) {
        s_outgoingBatchRunning = false;
        g_bTransferring = false;
        EnableWindow(g_hBtnSend, TRUE);
        return false;
    }
    batch.release();  // the worker's now
    CloseHandle(thread);
    return true;
}

}  // namespace

void SendFiles()
{
    if (s_outgoingBatchRunning) {
        // Send was re-enabled by an incoming batch's completion while this
        // side still sends: put the button back as it belongs and do nothing.
        EnableWindow(g_hBtnSend, FALSE);
        g_bTransferring = true;
        return;
    }

    const std::optional<SendTarget> chosen = TakeSendTarget(g_hMainWnd);
    if (!chosen) return;

    const std::vector<int> selIndices = SelectedFileIndices();
    if (selIndices.empty()) {
        ShowBox(TXT_CHOOSE_FILES, TXT_NOTICE_TITLE);
        return;
    }

    auto batch = std::make_unique<OutgoingBatch>();
    uint64_t totalSize = 0;
    for (const int index : selIndices) {
        batch->filePaths.push_back(AnsiFromWide(FileListEntry(index)));
        batch->fileSizes.push_back(MeasureFile(batch->filePaths.back()));
        totalSize += batch->fileSizes.back();
    }

    const SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    if (client == INVALID_SOCKET) {
        ShowBox(TXT_SOCKET_FAILED, TXT_ERROR_TITLE_CN);
        return;
    }
    // A typed name is looked up by the worker: the window never waits.
    const std::optional<uint32_t> address = chosen->address;
    s_batchTarget = *chosen;
    s_resolvedAddress = address.value_or(0);
    batch->client = client;
    batch->target = {};
    batch->target.sin_family = AF_INET;
    batch->target.sin_port = htons(TCP_PORT);
    batch->target.sin_addr.s_addr = htonl(address.value_or(0));
    if (!address) batch->targetName = chosen->text;
    batch->totalSize = totalSize;
    if (!StartSendWorker(batch)) {
        // No worker, no batch: the connection goes, and the user hears that
        // nothing was sent, with the one text there is for that.
        closesocket(client);
        ShowBox(TXT_CONNECT_FAILED, TXT_ERROR_TITLE_CN);
    }
}

LRESULT OnSendConnectResult(WPARAM connected, LPARAM totalSize)
{
    if (!connected || connected == TARGET_NOT_FOUND) {
        s_outgoingBatchRunning = false;
        g_bTransferring = false;
        EnableWindow(g_hBtnSend, TRUE);
        if (connected == TARGET_NOT_FOUND) {
            ShowTargetNotFound(g_hMainWnd, s_batchTarget.text);
        } else {
            ShowBox(TXT_CONNECT_FAILED, TXT_ERROR_TITLE_CN);
        }
        return 0;
    }
    KeepTypedTarget(s_batchTarget, s_resolvedAddress);
    // Set again: an incoming batch's completion may have cleared them while
    // the connect was under way.
    g_bTransferring = true;
    EnableWindow(g_hBtnSend, FALSE);
    BeginTransferProgress(static_cast<uint64_t>(totalSize));
    return 1;
}

void SendFilesWorker(SOCKET client, std::vector<std::string> filePaths, std::vector<uint64_t> fileSizes)
{
    BatchProgress progress;
    for (const uint64_t size : fileSizes) progress.total += size;
    // Large: a chunk of the stream.
    auto out = std::make_unique<OutgoingStream>();
    out->client = client;
    bool allSent = SendHeader(*out, filePaths, fileSizes, progress);
    for (size_t i = 0; allSent && i < filePaths.size(); ++i)
        allSent = PutFileData(*out, filePaths[i], fileSizes[i], progress);
    if (allSent) allSent = SendChunk(*out, progress);
    const TransferEnd end = allSent ? AwaitReceiverClose(client, progress) : ConnectionFailure(progress.sendError, progress);

    if (end == TransferEnd::Complete) {
        closesocket(client);
    } else {
        // A receiver still waiting on this connection learns at once that
        // the batch is off.
        CloseAbortively(client);
    }
    s_outgoingBatchRunning = false;

    TransferResult result;
    result.side = TransferSide::Sending;
    result.end = end;
    result.filesInBatch = static_cast<uint32_t>(filePaths.size());
    result.barPosition = progress.total == 0 ? 0 : ProgressPosition(progress.total, progress.sent);
    PostTransferDone(result);
}
