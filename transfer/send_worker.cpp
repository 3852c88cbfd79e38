// The send worker: connects, writes one batch's stream and learns how it
// ended. Every function here runs on the send worker's thread.
#include "transfer/send_worker.h"

#include <winsock2.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/progress.h"
#include "app/progress_calc.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "app/transfer_result.h"
#include "transfer/outgoing_files.h"
#include "transfer/outgoing_outcome.h"
#include "transfer/progress_pacing.h"
#include "transfer/send_files.h"
#include "transfer/transfer_header.h"

namespace {

// How long Send waits for the target to take the connection. A device on the
// LAN answers within milliseconds; this leaves room for one lost first packet
// (Windows repeats it after 3 s), but a device that has gone no longer holds
// the user for the 21 s an unanswered connect takes on Windows.
constexpr ULONGLONG CONNECT_TIMEOUT_MS = 5000;

// Every wait on the connection is cut into slices of this length, so that a
// stop takes effect soon whatever the worker waits for.
constexpr int WAIT_SLICE_MS = 100;

// A send that waited this long for room and then went on waited for the
// receiving user's Yes: the receiver has been reading since.
constexpr ULONGLONG ANSWER_WAIT_MS = 1000;

// Before any sign that the receiver reads, a send that has waited this long
// for room is waiting for the other user's answer, and the window says so.
constexpr ULONGLONG WAITING_SHOWN_AFTER_MS = 1000;

// Once the receiver reads, data should move: a send that finds no room for
// this long, or a reply that does not come this long after the last byte,
// means the receiver is gone or stuck.
constexpr ULONGLONG SILENCE_BOUND_MS = TRANSFER_SILENCE_TIMEOUT_S * 1000ull;

// While the data streams, the connection is looked at for a reply this
// often (a refusal or a stop of the receiver's, which otherwise would be
// seen only once the sends no longer find room).
constexpr ULONGLONG REPLY_LOOK_INTERVAL_MS = 100;

// After a stop of this side's, the receiver's reply is waited for this long
// before the connection is closed (reset when it has not answered).
constexpr ULONGLONG STOP_REPLY_WAIT_MS = 1000;


ULONGLONG Now() { return GetTickCount64(); }

// Why the stream stopped before its end.
enum class Halt {
    None,
    StopAsked,       // this side's user or the program's close
    FileChanged,     // the file being sent changed or gave fewer bytes
    FileUnreadable,  // the file being sent could no longer be opened or read
    Over,            // the connection ended, or a reply came: `outcome` holds how
};

// The batch as it goes out: the worker's alone.
struct Worker {
    explicit Worker(const OutgoingBatch& b) : batch(b), piece(TRANSFER_PIECE_SIZE) {}

    const OutgoingBatch& batch;
    SOCKET socket = INVALID_SOCKET;

    // The piece being filled: header bytes (only at the stream's start),
    // then file data, across the ends of files.
    std::vector<char> piece;
    size_t filled = 0;
    size_t fileStartInPiece = 0;  // where the current file's bytes begin in the piece
    size_t headerInPiece = 0;     // header bytes at the start of the piece

    uint64_t headerBytes = 0;  // the whole header's length
    uint64_t streamSent = 0;   // header and data handed to the connection
    bool everythingSent = false;
    bool receiverReading = false;  // a send that had waited for room went on
    ULONGLONG lastReplyLook = 0;
    ReplyReader replies;
    bool pollSawError = false;  // a poll showed the connection failed (Wine may then give an end of stream)
    ProgressPacer pacer;
    OutgoingState shown = OutgoingState::Connecting;

    Halt halt = Halt::None;
    uint32_t haltFile = 0;  // FileChanged, FileUnreadable: which file
    SendOutcome outcome;    // Over: how the batch ended
};

uint64_t DataSent(const Worker& w) { return w.streamSent > w.headerBytes ? w.streamSent - w.headerBytes : 0; }

uint32_t CurrentFile(const Worker& w) { return FileAtDataOffset(w.batch.sizes, DataSent(w)); }

ReceiverEvidence Evidence(const Worker& w)
{
    ReceiverEvidence evidence;
    evidence.reading = w.receiverReading;
    evidence.streamBytesSent = w.streamSent;
    evidence.batchHasData = w.batch.totalBytes != 0;
    return evidence;
}

// The receiver must be reading once more went out than the buffers hold.
bool ReceiverReads(const Worker& w) { return w.receiverReading || w.streamSent > UNREAD_BUFFERS_BOUND; }

void Post(const Worker& w, UINT message, LPARAM lParam)
{
    PostMessageA(g_hMainWnd, message, static_cast<WPARAM>(w.batch.id), lParam);
}

void ShowState(Worker& w, OutgoingState state)
{
    if (w.shown == state) return;
    w.shown = state;
    Post(w, WM_SEND_STATE, static_cast<LPARAM>(state));
}

// Counts what a send took and reports the data sent, at the screen's pace
// (see progress_pacing.h). A message that cannot be posted is skipped: the
// next carries the running count.
void CountSent(Worker& w, size_t bytes)
{
    w.streamSent += bytes;
    const uint64_t data = DataSent(w);
    if (ShouldPostProgress(w.pacer, SteadyClockNs(), data == w.batch.totalBytes))
        Post(w, WM_SEND_PROGRESS, static_cast<LPARAM>(data));
}

bool Ends(Worker& w, const SendOutcome& outcome)
{
    w.halt = Halt::Over;
    w.outcome = outcome;
    return false;
}

bool EndsWith(Worker& w, SendEnd end)
{
    SendOutcome outcome;
    outcome.end = end;
    outcome.fileIndex = CurrentFile(w);
    return Ends(w, outcome);
}

bool IsReset(int error) { return error == WSAECONNRESET || error == WSAESHUTDOWN; }

// How the connection ended, by the error a call on it gave.
PeerEnd PeerEndOf(int error) { return IsReset(error) ? PeerEnd::Reset : PeerEnd::Failed; }

SendOutcome SetupFailed(int error)
{
    SendOutcome outcome;
    outcome.end = SendEnd::SetupFailed;
    outcome.fileIndex = static_cast<uint32_t>(error);
    return outcome;
}

// A receive gave an end of stream: whether the receiver closed in order.
// Windows reports a reset or a failed keep-alive to the receive itself; Wine
// reports both as an end of stream, and keeps the cause in SO_ERROR (a
// keep-alive that went unanswered: WSAETIMEDOUT) or shows it to a poll.
PeerEnd HowTheStreamEnded(const Worker& w)
{
    int error = 0;
    int length = sizeof error;
    if (getsockopt(w.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == SOCKET_ERROR)
        error = WSAGetLastError();
    if (error != 0) return PeerEndOf(error);
    if (EndOfStreamWasReset(w.socket)) return PeerEnd::Reset;
    return w.pollSawError ? PeerEnd::Failed : PeerEnd::OrderlyClose;
}

// Reads what the receiver sent back, without waiting. True while the
// connection stands and no whole reply has come; false once the batch is
// over (a reply, the receiver's close, a failure).
bool ReadReplies(Worker& w)
{
    for (;;) {
        char bytes[BATCH_REPLY_SIZE];
        const size_t wanted = ReplyBytesWanted(w.replies);
        const int got = recv(w.socket, bytes, static_cast<int>(wanted != 0 ? wanted : sizeof bytes), 0);
        if (got > 0) {
            const std::optional<BatchReply> reply = TakeReplyBytes(w.replies, bytes, static_cast<size_t>(got));
            if (reply) return Ends(w, OutcomeOfReply(*reply, w.everythingSent, CurrentFile(w)));
            continue;
        }
        const int error = got == 0 ? 0 : WSAGetLastError();
        if (got < 0 && error == WSAEWOULDBLOCK) return true;
        const PeerEnd how = got == 0 ? HowTheStreamEnded(w) : PeerEndOf(error);
        return EndsWith(w, EndWithoutReply(how, w.everythingSent, Evidence(w)));
    }
}

// Waits at most one slice for the connection to take data (`writable`) or
// to bring something back. False once the batch is over.
bool WaitOnConnection(Worker& w, bool writable)
{
    WSAPOLLFD poll = {};
    poll.fd = w.socket;
    poll.events = POLLRDNORM | (writable ? POLLWRNORM : 0);
    const int ready = WSAPoll(&poll, 1, WAIT_SLICE_MS);
    if (ready == SOCKET_ERROR) return Ends(w, SetupFailed(WSAGetLastError()));
    if (ready > 0 && (poll.revents & POLLERR) != 0) w.pollSawError = true;
    if (ready > 0 && (poll.revents & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL)) != 0) return ReadReplies(w);
    return true;
}

bool StopAsked(Worker& w)
{
    if (!w.batch.stopRequested) return false;
    w.halt = Halt::StopAsked;
    return true;
}

// Sends the piece. Waits for room in slices, reading replies meanwhile; says
// in the window when the wait is for the other user's answer. False when the
// batch stops or is over.
bool SendPiece(Worker& w)
{
    const char* data = w.piece.data();
    size_t left = w.filled;
    ULONGLONG blockedSince = 0;
    while (left != 0) {
        if (StopAsked(w)) return false;
        const ULONGLONG now = Now();
        if (now - w.lastReplyLook >= REPLY_LOOK_INTERVAL_MS) {
            w.lastReplyLook = now;
            if (!ReadReplies(w)) return false;
        }
        const int sent = send(w.socket, data, static_cast<int>(std::min<size_t>(left, INT_MAX)), 0);
        if (sent > 0) {
            if (blockedSince != 0 && now - blockedSince >= ANSWER_WAIT_MS) w.receiverReading = true;
            blockedSince = 0;
            ShowState(w, OutgoingState::Sending);
            data += sent;
            left -= static_cast<size_t>(sent);
            CountSent(w, static_cast<size_t>(sent));
            continue;
        }
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            // A reply may have come before the connection went: it says more.
            if (!ReadReplies(w)) return false;
            return EndsWith(w, EndWithoutReply(PeerEndOf(error), false, Evidence(w)));
        }
        if (blockedSince == 0) blockedSince = now;
        if (ReceiverReads(w)) {
            if (now - blockedSince >= SILENCE_BOUND_MS) return EndsWith(w, SendEnd::ReceiverSilent);
        } else if (now - blockedSince >= WAITING_SHOWN_AFTER_MS) {
            // No time-out here: the other user may take minutes to answer,
            // and keep-alive finds a receiver that has vanished.
            ShowState(w, OutgoingState::WaitingForAnswer);
        }
        if (!WaitOnConnection(w, true)) return false;
    }
    w.filled = 0;
    w.fileStartInPiece = 0;
    w.headerInPiece = 0;
    return true;
}

// Adds header bytes to the piece, sending it whenever it is full.
bool PutHeaderBytes(Worker& w, const std::string& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t take = std::min(bytes.size() - at, w.piece.size() - w.filled);
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + take), w.piece.begin() + static_cast<std::ptrdiff_t>(w.filled));
        w.filled += take;
        w.headerInPiece += take;
        at += take;
        if (w.filled == w.piece.size() && !SendPiece(w)) return false;
    }
    return true;
}

bool PutHeader(Worker& w)
{
    std::vector<TransferFile> files;
    files.reserve(w.batch.files.size());
    for (const OutgoingFile& file : w.batch.files) files.push_back(TransferFile{file.wireName, file.measured.size});
    const std::vector<std::string> header = BuildTransferHeader(files);
    for (const std::string& field : header) w.headerBytes += field.size();
    for (const std::string& field : header) {
        if (!PutHeaderBytes(w, field)) return false;
    }
    return true;
}

// The batch stops at file `index`: its bytes leave the piece, and the files
// before it that are still in the piece go out whole, so the receiver keeps
// them. A piece of header alone is not sent: a receiver that has not seen the
// header yet need not ask its user about a batch that ends at once.
bool HaltAtFile(Worker& w, uint32_t index, Halt why)
{
    w.filled = w.fileStartInPiece;
    if (w.filled > w.headerInPiece && !SendPiece(w)) return false;
    w.halt = why;
    w.haltFile = index;
    return false;
}

// Reads exactly `length` bytes; false when the file gives fewer (it shrank)
// or the read fails.
bool ReadFully(HANDLE file, char* into, DWORD length, bool& failed)
{
    while (length != 0) {
        DWORD got = 0;
        if (!ReadFile(file, into, length, &got, nullptr)) {
            failed = true;
            return false;
        }
        if (got == 0) return false;
        into += got;
        length -= got;
    }
    return true;
}

bool StillAsMeasured(HANDLE file, const OutgoingFile& sent)
{
    const std::optional<FileState> now = StateOfOpenFile(file);
    return now && *now == sent.measured;
}

struct FileCloser {
    HANDLE file;
    ~FileCloser() { CloseHandle(file); }
};

// Puts the data of file `index` into the stream, exactly its announced
// bytes, reading a piece at a time. The file must still be as Send measured
// it when it opens and again before its last bytes leave; a file that
// changed or gives fewer bytes stops the batch here (never padded).
bool PutFile(Worker& w, uint32_t index)
{
    const OutgoingFile& sending = w.batch.files[index];
    w.fileStartInPiece = w.filled;
    const HANDLE file = OpenFileToRead(sending.path);
    if (file == INVALID_HANDLE_VALUE) return HaltAtFile(w, index, Halt::FileUnreadable);
    const FileCloser closer{file};
    if (!StillAsMeasured(file, sending)) return HaltAtFile(w, index, Halt::FileChanged);
    uint64_t remaining = sending.measured.size;
    while (remaining != 0) {
        if (StopAsked(w)) return false;
        const DWORD toRead = static_cast<DWORD>(std::min<uint64_t>(w.piece.size() - w.filled, remaining));
        bool failed = false;
        if (!ReadFully(file, w.piece.data() + w.filled, toRead, failed))
            return HaltAtFile(w, index, failed ? Halt::FileUnreadable : Halt::FileChanged);
        w.filled += toRead;
        remaining -= toRead;
        if (remaining == 0 && !StillAsMeasured(file, sending)) return HaltAtFile(w, index, Halt::FileChanged);
        if (w.filled == w.piece.size() && !SendPiece(w)) return false;
    }
    return true;
}

// After the last byte: says so (half-close) and waits for the reply, or for
// the close of a receiver that sends none. No bound while the receiver may
// still be asking its user (the whole batch fitted in the buffers); once it
// reads, a reply that does not come within the silence bound ends the wait.
bool AwaitReply(Worker& w)
{
    w.everythingSent = true;
    if (shutdown(w.socket, SD_SEND) == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (!ReadReplies(w)) return false;
        return EndsWith(w, EndWithoutReply(PeerEndOf(error), true, Evidence(w)));
    }
    ShowState(w, OutgoingState::WaitingForReply);
    const ULONGLONG lastByte = Now();
    for (;;) {
        if (StopAsked(w)) return false;
        if (ReceiverReads(w) && Now() - lastByte >= SILENCE_BOUND_MS) return EndsWith(w, SendEnd::NoConfirmation);
        if (!WaitOnConnection(w, false)) return false;
    }
}

// The whole stream: header, every file's data, the last piece, the reply.
void SendStream(Worker& w)
{
    if (!PutHeader(w)) return;
    for (uint32_t i = 0; i < w.batch.files.size(); ++i) {
        if (!PutFile(w, i)) return;
    }
    if (w.filled != 0 && !SendPiece(w)) return;
    AwaitReply(w);
}

// A stop of this side's (its user, a changed file, the program closing):
// the stream ends where it is, so the receiver sees it end before the file
// is whole and keeps nothing of it. The receiver's reply is waited for a
// moment; a Stored reply (the batch had arrived whole after all) wins.
SendOutcome StopStream(Worker& w, const SendOutcome& stopped)
{
    if (!w.everythingSent) shutdown(w.socket, SD_SEND);
    const ULONGLONG deadline = Now() + STOP_REPLY_WAIT_MS;
    w.halt = Halt::None;
    while (Now() < deadline && WaitOnConnection(w, false)) {
    }
    if (w.halt == Halt::Over && SendOutcomeComplete(w.outcome)) return w.outcome;
    return stopped;
}

// How the batch ended, once the stream has stopped or ended.
SendOutcome Conclude(Worker& w)
{
    SendOutcome stopped;
    switch (w.halt) {
    case Halt::StopAsked:
        stopped.end = SendEnd::UserStopped;
        stopped.fileIndex = CurrentFile(w);  // the number of files once everything went out
        return StopStream(w, stopped);
    case Halt::FileChanged:
    case Halt::FileUnreadable:
        stopped.end = w.halt == Halt::FileChanged ? SendEnd::FileChanged : SendEnd::FileUnreadable;
        stopped.fileIndex = w.haltFile;
        return StopStream(w, stopped);
    case Halt::Over:
    default:
        return w.outcome;
    }
}

SendOutcome Ending(SendEnd end)
{
    SendOutcome outcome;
    outcome.end = end;
    return outcome;
}

// Waits for a connect under way, in slices, for at most CONNECT_TIMEOUT_MS
// or until a stop. Nothing when it connected; else how the batch ends.
std::optional<SendOutcome> AwaitConnect(Worker& w)
{
    const ULONGLONG deadline = Now() + CONNECT_TIMEOUT_MS;
    while (Now() < deadline) {
        if (w.batch.stopRequested) return Ending(SendEnd::UserStopped);
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(w.socket, &writable);
        FD_SET(w.socket, &failed);
        timeval slice = {0, WAIT_SLICE_MS * 1000};
        const int ready = select(0, nullptr, &writable, &failed, &slice);
        if (ready == SOCKET_ERROR) return SetupFailed(WSAGetLastError());
        if (FD_ISSET(w.socket, &failed)) return Ending(SendEnd::ConnectFailed);
        if (FD_ISSET(w.socket, &writable)) {
            int error = 0;
            int length = sizeof error;
            if (getsockopt(w.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == SOCKET_ERROR)
                return SetupFailed(WSAGetLastError());
            return error == 0 ? std::nullopt : std::optional<SendOutcome>(Ending(SendEnd::ConnectFailed));
        }
    }
    return Ending(SendEnd::ConnectFailed);
}

// Makes the batch's socket (non-blocking, with keep-alive) and connects it
// to `address`. Nothing when connected; else how the batch ends.
std::optional<SendOutcome> Connect(Worker& w, uint32_t address)
{
    w.socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (w.socket == INVALID_SOCKET) return SetupFailed(WSAGetLastError());
    u_long nonBlocking = 1;
    if (ioctlsocket(w.socket, FIONBIO, &nonBlocking) == SOCKET_ERROR) return SetupFailed(WSAGetLastError());
    TurnOnKeepAlive(w.socket);
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(TCP_PORT);
    target.sin_addr.s_addr = htonl(address);
    if (connect(w.socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return std::nullopt;
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return Ending(SendEnd::ConnectFailed);
    return AwaitConnect(w);
}

// Resolves, connects and sends. How the batch ended.
SendOutcome RunBatch(Worker& w)
{
    std::optional<uint32_t> address = w.batch.target.address;
    if (!address) address = ResolveTargetName(w.batch.target.text, w.batch.stopRequested);
    if (w.batch.stopRequested) return Ending(SendEnd::UserStopped);
    if (!address) return Ending(SendEnd::TargetNotFound);
    if (std::optional<SendOutcome> failed = Connect(w, *address)) return *failed;
    Post(w, WM_SEND_CONNECTED, static_cast<LPARAM>(*address));
    ShowState(w, OutgoingState::Sending);
    SendStream(w);
    return Conclude(w);
}

}  // namespace

void RunSendWorker(std::shared_ptr<OutgoingBatch> batch)
{
    Worker w(*batch);
    SendOutcome outcome = RunBatch(w);
    if (w.socket != INVALID_SOCKET) {
        // A receiver still waiting on this connection learns at once that
        // the batch is off; after a delivery the close is in order.
        if (SendOutcomeComplete(outcome)) {
            closesocket(w.socket);
        } else {
            CloseAbortively(w.socket);
        }
    }
    const uint64_t data = DataSent(w);
    outcome.barPosition = ProgressPosition(batch->totalBytes, data);
    uint64_t wParam = 0;
    uint64_t lParam = 0;
    PackSendOutcome(batch->id, outcome, wParam, lParam);
    PostToMainWindowUntilTaken(WM_SEND_DONE, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}
