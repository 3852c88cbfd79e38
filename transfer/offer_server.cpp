// Threads: everything here runs on the server loop's own thread, except
// WakeLoop (any thread) and the functions that offer_server.h declares
// (window thread), which reach the loop only through `s_shared` and a wake.
#include "transfer/offer_server.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/ansi_text.h"
#include "app/bare_name.h"
#include "app/constants.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "app/wire_name.h"
#include "transfer/batch_reply.h"
#include "transfer/incoming_batch.h"
#include "transfer/partial_file.h"
#include "transfer/receive_server.h"
#include "transfer/transfer_header.h"

namespace {

// Connections held at once: headers being read and complete offers waiting
// for their turn. A connection beyond them makes the oldest header still
// being read give way (a real sender's header arrives within milliseconds of
// its connect, so it is never the oldest for long); when every place holds a
// complete offer, the new connection is closed at once.
constexpr size_t MAX_HELD_CONNECTIONS = 32;

// A connection has this long from its connect for its whole header: one that
// sends it a byte at a time, or nothing, gives its place back.
constexpr ULONGLONG HEADER_TIMEOUT_MS = TRANSFER_SILENCE_TIMEOUT_S * 1000ull;

// What the held connections may hold together: their headers as read so far
// and their offers (names, sizes). One header may hold up to the format's
// bounds (8 MiB of names, 100,000 entries: about 12 MiB); a header whose
// next piece would take the total past this is dropped.
constexpr size_t HEADER_MEMORY_BUDGET = 32u << 20;

// Data that the loop reads ahead from a waiting offer's connection, so that
// it sees the stream end (the sender withdrew) while the request waits. It
// becomes the start of the batch's data when the offer is accepted, so it
// never passes the worker's piece.
constexpr size_t READ_AHEAD_LIMIT = TRANSFER_PIECE_SIZE < 256 * 1024 ? TRANSFER_PIECE_SIZE : 256 * 1024;

// One receive of header bytes, in a buffer the loop shares between its
// connections.
constexpr int HEADER_RECEIVE_SIZE = 64 * 1024;

// After a reply, what the sender still sends is read and dropped for this
// long, so that closing with unread data does not reset the connection
// before a reading sender has the reply (see transfer/batch_reply.h).
constexpr ULONGLONG CLOSING_DRAIN_MS = 500;

// Receives of a draining connection in one turn of the loop.
constexpr int DRAIN_RECEIVES_PER_TURN = 16;

// Replied-to connections drained at once; beyond them a connection is closed
// without the drain (a peer that makes connections only to drop them).
constexpr size_t MAX_CLOSING_CONNECTIONS = 64;

// After an accept that failed for want of resources, the loop leaves the
// listening socket alone this long (it would otherwise report the same
// waiting connection at once, again and again).
constexpr ULONGLONG ACCEPT_PAUSE_MS = 1000;

// The loop wakes at least this often to check its time limits.
constexpr ULONGLONG POLL_WAIT_MS = 1000;
// After a failed poll the loop waits this long before it polls again.
constexpr DWORD POLL_RETRY_MS = 100;

// One connection the loop holds: its header being read, then its offer.
struct Held {
    SOCKET socket = INVALID_SOCKET;
    std::string peerAddress;
    ULONGLONG acceptedAt = 0;
    std::unique_ptr<TransferHeaderReader> reader;  // while the header is read
    std::shared_ptr<Offer> offer;                  // once it is whole
    uint64_t completedOrder = 0;                   // offers are shown in this order
    std::vector<char> readAhead;
    size_t memory = 0;   // counted against HEADER_MEMORY_BUDGET
    bool shown = false;  // published to the window thread
    bool dataWhole = false;  // every announced byte is read ahead and the stream ended after it
    bool quiet = false;      // read-ahead full and the peer hung up: no longer polled
    bool done = false;       // closed or handed on; removed after this turn
};

struct Closing {
    SOCKET socket = INVALID_SOCKET;
    ULONGLONG deadline = 0;
    bool dataCame = false;
};

// What the window thread and the batch's worker hand to the loop, and what
// the loop publishes for the window thread.
struct Shared {
    std::mutex lock;
    std::shared_ptr<const Offer> shown;
    std::shared_ptr<IncomingBatch> batch;   // while its worker runs
    std::shared_ptr<IncomingBatch> latest;  // the last batch started, for the window's messages
    std::vector<std::pair<uint32_t, bool>> answers;
    bool batchEnded = false;
    SOCKET batchLeftover = INVALID_SOCKET;
    bool stopping = false;
};

Shared s_shared;
SOCKET s_wake = INVALID_SOCKET;
sockaddr_in s_wakeAddress = {};
std::thread s_thread;

// Any thread.
void WakeLoop()
{
    if (s_wake != INVALID_SOCKET) SendWakeUp(s_wake, s_wakeAddress);
}

// Server loop: tells the window thread that setup step `step` failed.
void ReportFailure(ServerStep step, int error)
{
    PostToMainWindowUntilTaken(WM_RECEIVE_FAILED, static_cast<WPARAM>(step), static_cast<LPARAM>(error));
}

// Server loop: the offer as the window shows it, from a complete header:
// names decoded from the wire (GB 18030 / code page 936) and judged.
std::shared_ptr<Offer> OfferFromHeader(const std::vector<TransferFile>& files, const std::string& peerAddress)
{
    auto offer = std::make_shared<Offer>();
    offer->senderAddress = peerAddress;
    offer->files.reserve(files.size());
    for (const TransferFile& announced : files) {
        OfferedFile file;
        const std::optional<std::wstring> decoded = WideFromWireName(announced.name);
        const StoredName stored = StoredNameFor(decoded);
        // Bytes that spell no name are shown as best the code page reads them.
        file.offered = decoded ? *decoded : WideFromCp936(announced.name);
        file.storedFrom = file.offered.size() - BareName(file.offered).size();
        file.problem = stored.problem;
        file.size = announced.size;
        if (file.problem != NameProblem::None) ++offer->unstorable;
        AddBytes(offer->total, file.size);
        offer->files.push_back(std::move(file));
    }
    return offer;
}

size_t OfferMemory(const Offer& offer)
{
    size_t memory = offer.files.capacity() * sizeof(OfferedFile);
    for (const OfferedFile& file : offer.files) memory += file.offered.capacity() * sizeof(wchar_t);
    return memory;
}

// Server loop: marks the files that will replace a file already in the
// Received folder (the first of a batch with that name: a later one is kept
// under a numbered name).
void MarkReplacedFiles(Offer& offer)
{
    const std::unordered_set<std::wstring> existing = NamesInReceivedFolder();
    std::unordered_set<std::wstring> seen;
    for (OfferedFile& file : offer.files) {
        if (file.problem != NameProblem::None) continue;
        const std::wstring key = NameKey(StoredNameOf(file));
        file.replaces = seen.insert(key).second && existing.count(key) != 0;
        if (file.replaces) ++offer.replacing;
    }
}

BatchReply Reply(ReplyKind kind, StopCause cause = StopCause::None, uint32_t fileIndex = 0)
{
    BatchReply reply;
    reply.kind = kind;
    reply.cause = cause;
    reply.fileIndex = fileIndex;
    return reply;
}

// The file of an offer that the first `offset` bytes of its data leave
// unfinished: where a stream that ends there stopped.
uint32_t FileAtOffset(const Offer& offer, uint64_t offset)
{
    for (size_t i = 0; i < offer.files.size(); ++i) {
        if (offset < offer.files[i].size) return static_cast<uint32_t>(i);
        offset -= offer.files[i].size;
    }
    return static_cast<uint32_t>(offer.files.empty() ? 0 : offer.files.size() - 1);
}

class OfferServer {
public:
    // Server loop thread: the whole life of the loop.
    void Run();

private:
    bool OpenListeningSocket();
    void Accept();
    void Hold(SOCKET connection, const sockaddr_in& peer);
    bool MakeRoom();
    void ReadHeader(Held& held);
    void CompleteHeader(Held& held, const char* rest, size_t restLength);
    void ReadAhead(Held& held);
    void Withdraw(Held& held, bool canReply);
    void Drop(Held& held);
    void StartClosing(SOCKET connection);
    void ReplyAndClose(SOCKET connection, const BatchReply& reply);
    void DrainClosing(Closing& closing);
    void TakeMail();
    void Answer(uint32_t offerId, bool accepted);
    void StartBatch(Held& held);
    void PresentNextOffer();
    void ExpireDeadlines(ULONGLONG now);
    void BeginStopping();
    int PollTimeout(ULONGLONG now) const;
    size_t MemoryHeld() const;
    Held* ShownHeld();

    SOCKET listening_ = INVALID_SOCKET;
    std::vector<Held> held_;
    std::vector<Closing> closing_;
    std::vector<WSAPOLLFD> polls_;
    std::vector<size_t> polledHeld_;  // the entry of held_ behind each polled connection
    std::vector<char> chunk_ = std::vector<char>(HEADER_RECEIVE_SIZE);
    std::shared_ptr<IncomingBatch> batch_;  // the accepted batch, while its worker runs
    std::thread worker_;
    uint32_t nextOfferId_ = 1;
    uint64_t nextCompleted_ = 1;
    ULONGLONG acceptPausedUntil_ = 0;
    bool stopping_ = false;
    bool pollFailureReported_ = false;
};

bool OfferServer::OpenListeningSocket()
{
    const SOCKET listening = socket(AF_INET, SOCK_STREAM, 0);
    if (listening == INVALID_SOCKET) {
        ReportFailure(ServerStep::Socket, WSAGetLastError());
        return false;
    }
    if (!BindToAnyAddress(listening, TCP_PORT)) {
        const int error = WSAGetLastError();
        closesocket(listening);
        // Another copy of the program (or another program) holds the port.
        if (error == WSAEADDRINUSE || error == WSAEACCES)
            PostToMainWindowUntilTaken(WM_PORT_TAKEN, TCP_PORT, 0);
        else
            ReportFailure(ServerStep::Bind, error);
        return false;
    }
    if (listen(listening, SOMAXCONN) == SOCKET_ERROR) {
        ReportFailure(ServerStep::Listen, WSAGetLastError());
        closesocket(listening);
        return false;
    }
    u_long nonBlocking = 1;
    if (ioctlsocket(listening, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        ReportFailure(ServerStep::NonBlocking, WSAGetLastError());
        closesocket(listening);
        return false;
    }
    listening_ = listening;
    return true;
}

void OfferServer::Accept()
{
    for (;;) {
        sockaddr_in peer = {};
        int length = sizeof peer;
        const SOCKET connection = accept(listening_, reinterpret_cast<sockaddr*>(&peer), &length);
        if (connection != INVALID_SOCKET) {
            Hold(connection, peer);
            continue;
        }
        // None waiting, or one that went before it was taken: nothing more
        // to do now. Anything else (no sockets left) waits a while.
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK && error != WSAECONNRESET) acceptPausedUntil_ = GetTickCount64() + ACCEPT_PAUSE_MS;
        return;
    }
}

// Server loop: a new connection, held for its header.
void OfferServer::Hold(SOCKET connection, const sockaddr_in& peer)
{
    u_long nonBlocking = 1;
    if (ioctlsocket(connection, FIONBIO, &nonBlocking) == SOCKET_ERROR || !MakeRoom()) {
        CloseAbortively(connection);
        return;
    }
    // A sender that vanishes while its request waits is found in seconds.
    TurnOnKeepAlive(connection);

    Held held;
    held.socket = connection;
    held.peerAddress = inet_ntoa(peer.sin_addr);
    held.acceptedAt = GetTickCount64();
    held.reader = std::make_unique<TransferHeaderReader>();
    held_.push_back(std::move(held));
}

// Server loop: a place for one more connection; false when every place
// holds a complete offer.
bool OfferServer::MakeRoom()
{
    size_t live = 0;
    Held* oldestReading = nullptr;
    for (Held& held : held_) {
        if (held.done) continue;
        ++live;
        if (held.reader && (oldestReading == nullptr || held.acceptedAt < oldestReading->acceptedAt))
            oldestReading = &held;
    }
    if (live < MAX_HELD_CONNECTIONS) return true;
    if (oldestReading == nullptr) return false;
    Drop(*oldestReading);
    return true;
}

size_t OfferServer::MemoryHeld() const
{
    size_t memory = 0;
    for (const Held& held : held_)
        if (!held.done) memory += held.memory;
    return memory;
}

// Server loop: what arrived of a header.
void OfferServer::ReadHeader(Held& held)
{
    const int received = recv(held.socket, chunk_.data(), HEADER_RECEIVE_SIZE, 0);
    if (received == 0 || (received < 0 && WSAGetLastError() != WSAEWOULDBLOCK)) {
        Drop(held);  // ended or broke before its header was whole
        return;
    }
    if (received < 0) return;
    size_t taken = 0;
    const HeaderState state = ReadTransferHeader(*held.reader, chunk_.data(), static_cast<size_t>(received), taken);
    held.memory = HeaderMemory(*held.reader);
    if (state == HeaderState::Invalid || MemoryHeld() > HEADER_MEMORY_BUDGET) {
        Drop(held);
        return;
    }
    if (state == HeaderState::Complete)
        CompleteHeader(held, chunk_.data() + taken, static_cast<size_t>(received) - taken);
}

void OfferServer::CompleteHeader(Held& held, const char* rest, size_t restLength)
{
    held.offer = OfferFromHeader(held.reader->files, held.peerAddress);
    held.reader.reset();
    held.offer->id = nextOfferId_++;
    held.completedOrder = nextCompleted_++;
    held.readAhead.assign(rest, rest + restLength);
    held.memory = OfferMemory(*held.offer);
    if (MemoryHeld() > HEADER_MEMORY_BUDGET) Drop(held);
}

// Server loop: data of a waiting offer, read ahead, and how its stream ends.
void OfferServer::ReadAhead(Held& held)
{
    // Into the loop's buffer, then kept: a peer that trickles bytes costs no
    // more than what it sends.
    const size_t room = std::min(READ_AHEAD_LIMIT - held.readAhead.size(), chunk_.size());
    const int received = recv(held.socket, chunk_.data(), static_cast<int>(room), 0);
    if (received > 0) {
        held.readAhead.insert(held.readAhead.end(), chunk_.data(), chunk_.data() + received);
        return;
    }
    if (received < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return;
    if (received < 0 || EndOfStreamWasReset(held.socket)) {
        Withdraw(held, false);
        return;
    }
    // The stream ended in order. After all its data, a sender that never
    // reads replies (the first release) has simply finished sending; before
    // it, the sender stopped while its request waited.
    if (held.readAhead.size() >= SaturatedBytes(held.offer->total)) {
        held.dataWhole = true;
        return;
    }
    Withdraw(held, true);
}

// Server loop: the sender of a waiting offer went away; the window is told
// when the offer was on show.
void OfferServer::Withdraw(Held& held, bool canReply)
{
    if (canReply) {
        ReplyAndClose(held.socket,
                      Reply(ReplyKind::Stopped, StopCause::StreamEnded, FileAtOffset(*held.offer, held.readAhead.size())));
    } else {
        CloseAbortively(held.socket);
    }
    held.socket = INVALID_SOCKET;
    held.done = true;
    if (!held.shown) return;
    {
        std::lock_guard<std::mutex> guard(s_shared.lock);
        s_shared.shown.reset();
    }
    PostToMainWindowUntilTaken(WM_RECEIVE_WITHDRAWN, held.offer->id, 0);
}

// Server loop: a connection let go without a word (its header was broken,
// late or too large, or it made room for a newer one).
void OfferServer::Drop(Held& held)
{
    CloseAbortively(held.socket);
    held.socket = INVALID_SOCKET;
    held.done = true;
}

// Server loop: the reply, then the connection's end, drained.
void OfferServer::ReplyAndClose(SOCKET connection, const BatchReply& reply)
{
    SendReplyAndShut(connection, reply);
    StartClosing(connection);
}

void OfferServer::StartClosing(SOCKET connection)
{
    if (closing_.size() >= MAX_CLOSING_CONNECTIONS) {
        CloseAbortively(connection);
        return;
    }
    Closing closing;
    closing.socket = connection;
    closing.deadline = GetTickCount64() + CLOSING_DRAIN_MS;
    closing_.push_back(closing);
}

// Server loop: reads and drops what a replied-to sender still sends, a few
// receives a turn (a sender at full speed never leaves the socket empty);
// closes once its stream ends.
void OfferServer::DrainClosing(Closing& closing)
{
    for (int receive = 0; receive < DRAIN_RECEIVES_PER_TURN; ++receive) {
        const int received = recv(closing.socket, chunk_.data(), HEADER_RECEIVE_SIZE, 0);
        if (received > 0) {
            closing.dataCame = true;
            continue;
        }
        if (received < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return;
        closesocket(closing.socket);
        closing.socket = INVALID_SOCKET;
        return;
    }
}

Held* OfferServer::ShownHeld()
{
    for (Held& held : held_)
        if (held.shown && !held.done) return &held;
    return nullptr;
}

// Server loop: answers from the window thread, the end of the batch, stop.
void OfferServer::TakeMail()
{
    std::vector<std::pair<uint32_t, bool>> answers;
    bool batchEnded = false;
    bool stop = false;
    SOCKET leftover = INVALID_SOCKET;
    {
        std::lock_guard<std::mutex> guard(s_shared.lock);
        answers.swap(s_shared.answers);
        batchEnded = s_shared.batchEnded;
        s_shared.batchEnded = false;
        leftover = s_shared.batchLeftover;
        s_shared.batchLeftover = INVALID_SOCKET;
        stop = s_shared.stopping;
    }
    if (batchEnded) {
        worker_.join();
        {
            std::lock_guard<std::mutex> guard(s_shared.lock);
            s_shared.batch.reset();
        }
        batch_.reset();
        if (leftover != INVALID_SOCKET) StartClosing(leftover);
    }
    for (const auto& answer : answers) Answer(answer.first, answer.second);
    if (stop && !stopping_) BeginStopping();
}

void OfferServer::Answer(uint32_t offerId, bool accepted)
{
    Held* held = ShownHeld();
    if (held == nullptr || held->offer->id != offerId) return;  // withdrawn meanwhile
    {
        std::lock_guard<std::mutex> guard(s_shared.lock);
        s_shared.shown.reset();
    }
    held->shown = false;
    if (accepted && !stopping_) {
        StartBatch(*held);
        return;
    }
    ReplyAndClose(held->socket, Reply(ReplyKind::Refused));
    held->socket = INVALID_SOCKET;
    held->done = true;
}

// Server loop: hands an accepted offer's connection and read-ahead to a
// worker of its own.
void OfferServer::StartBatch(Held& held)
{
    auto batch = std::make_shared<IncomingBatch>();
    batch->offer = held.offer;
    const SOCKET connection = held.socket;
    held.socket = INVALID_SOCKET;
    held.done = true;
    try {
        worker_ = std::thread(ReceiveBatch, batch, connection, std::move(held.readAhead), [](SOCKET leftover) {
            {
                std::lock_guard<std::mutex> guard(s_shared.lock);
                s_shared.batchEnded = true;
                s_shared.batchLeftover = leftover;
            }
            WakeLoop();
        });
    } catch (const std::system_error&) {
        ReportFailure(ServerStep::Thread, 0);
        ReplyAndClose(connection, Reply(ReplyKind::Refused));
        return;
    }
    batch_ = batch;
    {
        std::lock_guard<std::mutex> guard(s_shared.lock);
        s_shared.batch = batch;
        s_shared.latest = batch;
    }
    PostToMainWindowUntilTaken(WM_RECEIVE_BATCH_STARTED, batch->offer->id, 0);
}

// Server loop: shows the next offer when none is on show and no batch runs.
void OfferServer::PresentNextOffer()
{
    if (stopping_ || batch_ || ShownHeld() != nullptr) return;
    Held* next = nullptr;
    for (Held& held : held_)
        if (!held.done && held.offer && (next == nullptr || held.completedOrder < next->completedOrder)) next = &held;
    if (next == nullptr) return;
    // Whether a name replaces a file is judged now: an earlier batch may
    // have stored one since the header came.
    MarkReplacedFiles(*next->offer);
    next->shown = true;
    {
        std::lock_guard<std::mutex> guard(s_shared.lock);
        s_shared.shown = next->offer;
    }
    PostToMainWindowUntilTaken(WM_RECEIVE_OFFER, next->offer->id, 0);
}

void OfferServer::ExpireDeadlines(ULONGLONG now)
{
    for (Held& held : held_)
        if (!held.done && held.reader && now - held.acceptedAt >= HEADER_TIMEOUT_MS) Drop(held);
    for (Closing& closing : closing_) {
        if (closing.socket == INVALID_SOCKET || now < closing.deadline) continue;
        // Data still coming: the sender does not read replies; a reset ends it.
        if (closing.dataCame)
            CloseAbortively(closing.socket);
        else
            closesocket(closing.socket);
        closing.socket = INVALID_SOCKET;
    }
}

// Server loop: the program closes. The running batch stops (its worker
// replies), the offer on show is refused, the others are told the receiver
// closes; the loop ends once the worker is joined and the replies drained.
void OfferServer::BeginStopping()
{
    stopping_ = true;
    if (listening_ != INVALID_SOCKET) closesocket(listening_);
    listening_ = INVALID_SOCKET;
    if (batch_) {
        StopRequest none = StopRequest::None;
        batch_->stop.compare_exchange_strong(none, StopRequest::Closing);
    }
    for (Held& held : held_) {
        if (held.done) continue;
        if (held.reader) {
            Drop(held);
            continue;
        }
        ReplyAndClose(held.socket, held.shown ? Reply(ReplyKind::Refused)
                                              : Reply(ReplyKind::Stopped, StopCause::ReceiverClosing));
        held.socket = INVALID_SOCKET;
        held.done = true;
    }
    std::lock_guard<std::mutex> guard(s_shared.lock);
    s_shared.shown.reset();
}

int OfferServer::PollTimeout(ULONGLONG now) const
{
    ULONGLONG next = now + POLL_WAIT_MS;
    if (acceptPausedUntil_ > now) next = std::min(next, acceptPausedUntil_);
    for (const Held& held : held_)
        if (!held.done && held.reader) next = std::min(next, held.acceptedAt + HEADER_TIMEOUT_MS);
    for (const Closing& closing : closing_)
        if (closing.socket != INVALID_SOCKET) next = std::min(next, closing.deadline);
    return next <= now ? 0 : static_cast<int>(next - now);
}

void OfferServer::Run()
{
    // What an ended copy left in Received goes before the first batch.
    RemoveLeftPartialFiles();
    if (!OpenListeningSocket()) return;
    for (;;) {
        if (stopping_ && !batch_ && held_.empty() && closing_.empty()) break;
        // The poll set: wake, listening, held connections, closing ones.
        polls_.clear();
        polls_.push_back({s_wake, POLLRDNORM, 0});
        const bool accepting = listening_ != INVALID_SOCKET && GetTickCount64() >= acceptPausedUntil_;
        if (accepting) polls_.push_back({listening_, POLLRDNORM, 0});
        const size_t firstHeld = polls_.size();
        polledHeld_.clear();
        for (size_t i = 0; i < held_.size(); ++i) {
            const Held& held = held_[i];
            if (held.quiet) continue;
            const bool reading = held.reader || (!held.dataWhole && held.readAhead.size() < READ_AHEAD_LIMIT);
            // With nothing asked, a poll still reports a reset or a failed keep-alive.
            polls_.push_back({held.socket, static_cast<SHORT>(reading ? POLLRDNORM : 0), 0});
            polledHeld_.push_back(i);
        }
        const size_t firstClosing = polls_.size();
        for (const Closing& closing : closing_) polls_.push_back({closing.socket, POLLRDNORM, 0});

        const int ready = WSAPoll(polls_.data(), static_cast<ULONG>(polls_.size()), PollTimeout(GetTickCount64()));
        if (ready == SOCKET_ERROR) {
            if (!pollFailureReported_) ReportFailure(ServerStep::Poll, WSAGetLastError());
            pollFailureReported_ = true;
            Sleep(POLL_RETRY_MS);
        }
        if (ready > 0 && polls_[0].revents != 0) DrainWakeUps(s_wake);
        TakeMail();
        if (ready > 0) {
            if (accepting && polls_[1].revents != 0) Accept();
            // Accept and the mail may have added entries: only those polled are looked at.
            for (size_t i = 0; i < polledHeld_.size(); ++i) {
                Held& held = held_[polledHeld_[i]];
                const SHORT events = polls_[firstHeld + i].revents;
                if (held.done || events == 0) continue;
                if (held.reader) {
                    ReadHeader(held);
                } else if (polls_[firstHeld + i].events != 0) {
                    ReadAhead(held);
                } else if (events & POLLERR) {
                    Withdraw(held, false);
                } else if (events & POLLHUP) {
                    held.quiet = true;  // ended behind data it has not read yet; polling it would spin
                }
            }
            for (size_t i = 0; i < closing_.size() && firstClosing + i < polls_.size(); ++i)
                if (closing_[i].socket != INVALID_SOCKET && polls_[firstClosing + i].revents != 0) DrainClosing(closing_[i]);
        }
        ExpireDeadlines(GetTickCount64());
        held_.erase(std::remove_if(held_.begin(), held_.end(), [](const Held& held) { return held.done; }), held_.end());
        closing_.erase(std::remove_if(closing_.begin(), closing_.end(),
                                      [](const Closing& closing) { return closing.socket == INVALID_SOCKET; }),
                       closing_.end());
        PresentNextOffer();
    }
}

}  // namespace

bool StartOfferServer()
{
    {
        // A server started again after a stop starts afresh.
        std::lock_guard<std::mutex> guard(s_shared.lock);
        s_shared.stopping = false;
        s_shared.answers.clear();
    }
    s_wake = OpenWakeUpSocket(&s_wakeAddress);
    if (s_wake == INVALID_SOCKET) {
        ReportFailure(ServerStep::WakeSocket, WSAGetLastError());
        return false;
    }
    try {
        s_thread = std::thread([] {
            OfferServer server;
            server.Run();
        });
    } catch (const std::system_error&) {
        ReportFailure(ServerStep::Thread, 0);
        return false;
    }
    return true;
}

void StopOfferServer()
{
    if (!s_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(s_shared.lock);
        s_shared.stopping = true;
    }
    WakeLoop();
    s_thread.join();
    closesocket(s_wake);
    s_wake = INVALID_SOCKET;
}

void AnswerOffer(uint32_t offerId, bool accepted)
{
    {
        std::lock_guard<std::mutex> guard(s_shared.lock);
        s_shared.answers.emplace_back(offerId, accepted);
    }
    WakeLoop();
}

std::shared_ptr<const Offer> ShownOffer(uint32_t offerId)
{
    std::lock_guard<std::mutex> guard(s_shared.lock);
    return s_shared.shown && s_shared.shown->id == offerId ? s_shared.shown : nullptr;
}

std::shared_ptr<IncomingBatch> PublishedBatch(uint32_t batchId)
{
    std::lock_guard<std::mutex> guard(s_shared.lock);
    return s_shared.latest && s_shared.latest->offer->id == batchId ? s_shared.latest : nullptr;
}

bool AnyBatchRunning()
{
    std::lock_guard<std::mutex> guard(s_shared.lock);
    return s_shared.batch != nullptr;
}
