// The download server's socket side: one thread runs an event loop over
// non-blocking sockets that reads every request and sends every answer, and
// a few helper threads prepare the answers (reading the file list's copy and
// opening files), which may wait on the disk.
//
// No client can hold the page off: a connection costs its socket, its open
// file, a slot in the poll set and some hundreds of bytes (up to 8 KiB while
// its request comes in), never a thread nor a data buffer of its own; one
// that sends no request, or takes the data of a download too slowly, is
// dropped after a while.
//
// Downloads move in pieces read into the loop's one buffer and sent at once:
// what a send does not take is read again for the next send, so no data
// waits in memory of the loop between two turns. A client's piece follows
// its pace (see NextPieceSize): a fast client gets large pieces, which cost
// fewer calls per byte, a slow one small pieces, so that what the system
// buffers for it stays small however many such clients there are.
//
// Threads: StartHttpServer and StopHttpServer run on the window thread,
// PrepareAnswers on each helper thread, WakeLoop on any thread; every other
// function of this file runs on the loop thread.
#include "http/http_server.h"

#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/constants.h"
#include "app/file_list.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "http/http_answer.h"
#include "http/http_format.h"

namespace {

// Connections held at once. Beyond this many, the oldest connection that
// has had GIVE_WAY_AFTER_MS to send its request and has not (or that has
// been answered already) makes room, or new ones wait in the listen backlog.
// Each holds a socket and, while it downloads, one open file.
constexpr size_t MAX_CONNECTIONS = 512;
constexpr ULONGLONG GIVE_WAY_AFTER_MS = 1000;

// Answers prepared at the same time. Opening a file waits for the disk; the
// socket loop goes on meanwhile.
constexpr int PREPARING_THREADS = 4;

// A client has this long from its connect to send its whole request: one
// that sends nothing is let go without an answer, one that stops half-way
// gets 400.
constexpr ULONGLONG REQUEST_TIMEOUT_MS = 10 * 1000;

// A download must move at least MIN_BYTES_PER_WINDOW in every window of
// RATE_WINDOW_MS (4 KiB/s on average) or it is dropped: a player that paused
// for a minute or a reader at 1 KiB/s gives its slot back, and resumes with
// a range request when it wants more.
constexpr ULONGLONG RATE_WINDOW_MS = 60 * 1000;
constexpr uint64_t MIN_BYTES_PER_WINDOW = 240 * 1024;

// After the answer to a client that sent more than its request (a body, or
// a request too long to read), the connection is shut for sending and kept
// until the client has read the answer and hung up, so that the unread bytes
// do not turn the close into a reset that could destroy the answer's end;
// but not longer than this, and not for more than this many further bytes.
constexpr ULONGLONG CLOSING_TIMEOUT_MS = 10 * 1000;
constexpr size_t CLOSING_MAX_DISCARD = 64 * 1024;

// The pieces of a download. Every download starts with the smallest; the
// next piece is twice as large when the client took the last one within
// FAST_PIECE_MS, up to the largest, and half as large when it took longer
// than SLOW_PIECE_MS. The largest piece is the size measured to serve a
// 1 GiB download fastest (bench/http); it is also the loop's one buffer. A
// send hands the system at most one piece, so a client that reads slower than
// MIN_PIECE in FAST_PIECE_MS (1.3 MB/s) has at most MIN_PIECE in its buffers.
constexpr size_t MIN_PIECE = 64 * 1024;
constexpr size_t MAX_PIECE = 1024 * 1024;
constexpr ULONGLONG FAST_PIECE_MS = 50;
constexpr ULONGLONG SLOW_PIECE_MS = 1000;

// Pieces one download may send in one turn of the loop before the others
// have their turn.
constexpr int PIECES_PER_TURN = 4;

// The loop wakes at least this often to check the time limits and the stop.
constexpr int POLL_WAIT_MS = 1000;
// A poll or an accept that fails for want of resources is not tried again
// before this pause, so that the loop does not spin on it.
constexpr DWORD FAILED_CALL_PAUSE_MS = 100;

constexpr int LISTEN_BACKLOG = SOMAXCONN;

enum class Phase {
    Request,    // reading the request
    Preparing,  // a helper thread prepares the answer
    Answer,     // sending the answer
    Closing,    // answer sent, waiting for the client to hang up
    Done,       // closed; removed after this turn
};

struct Connection {
    uint64_t id = 0;
    SOCKET socket = INVALID_SOCKET;
    Phase phase = Phase::Request;
    ULONGLONG acceptedAt = 0;
    ULONGLONG deadline = 0;  // Request and Closing: when waiting ends
    std::string received;
    Answer answer;
    size_t headSent = 0;  // bytes of answer.head sent
    size_t textSent = 0;  // bytes of answer.text sent
    size_t piece = MIN_PIECE;
    ULONGLONG lastPieceAt = 0;  // when the last piece of the file was read; 0: none yet
    ULONGLONG windowStart = 0;
    uint64_t windowBytes = 0;
    // The client sent, or may still send, more than its request: the answer
    // is followed by a wait for its hang-up instead of a close at once.
    bool lingers = false;
    size_t discarded = 0;
};

// Requests on their way to the helper threads and answers on their way
// back. A helper that puts the first answer into an empty list wakes the
// loop with a datagram to the loop's own loopback socket, which the loop
// polls with the rest; the loop takes every datagram and every answer there
// is. StopHttpServer wakes it the same way.
struct AnswerQueue {
    std::mutex lock;
    std::condition_variable requestsWaiting;
    std::deque<std::pair<uint64_t, std::string>> requests;
    std::vector<std::pair<uint64_t, Answer>> answers;
    SOCKET wake = INVALID_SOCKET;
    sockaddr_in wakeAddress = {};
    bool stopping = false;
};

// The one server of the process: its loop thread and what stops it.
struct ServerControl {
    std::thread loop;
    std::atomic<bool> stopping{false};
    std::mutex lock;  // guards queue
    // The loop's queue while the loop runs with one; StopHttpServer wakes
    // the loop through its socket.
    std::shared_ptr<AnswerQueue> queue;
};

ServerControl& Control()
{
    static ServerControl control;
    return control;
}

// Any thread: a datagram that makes the loop's poll return.
void WakeLoop(AnswerQueue* queue)
{
    SendWakeUp(queue->wake, queue->wakeAddress);
}

// Helper thread: prepares answers until the queue is stopped.
void PrepareAnswers(AnswerQueue* queue)
{
    std::unique_lock<std::mutex> guard(queue->lock);
    while (!queue->stopping) {
        if (queue->requests.empty()) {
            queue->requestsWaiting.wait(guard);
            continue;
        }
        std::pair<uint64_t, std::string> request = std::move(queue->requests.front());
        queue->requests.pop_front();
        guard.unlock();
        Answer answer = AnswerRequest(request.second, FileListEntries(), UnixSecondsNow());
        guard.lock();
        queue->answers.emplace_back(request.first, std::move(answer));
        if (queue->answers.size() == 1) WakeLoop(queue);
    }
}

// Loop thread: the helpers and their queue. Without a wake socket there
// are none: answers are then prepared on the loop's own thread, and a stop
// is seen within POLL_WAIT_MS. Helpers that cannot be started are done
// without; with none at all, the loop prepares answers itself.
class Helpers {
public:
    Helpers()
    {
        std::shared_ptr<AnswerQueue> queue = std::make_shared<AnswerQueue>();
        queue->wake = OpenWakeUpSocket(&queue->wakeAddress);
        if (queue->wake == INVALID_SOCKET) return;
        queue_ = queue;
        for (int i = 0; i < PREPARING_THREADS; ++i) {
            try {
                threads_.emplace_back(PrepareAnswers, queue_.get());
            } catch (const std::system_error&) {
                break;
            }
        }
        const std::lock_guard<std::mutex> guard(Control().lock);
        Control().queue = queue_;
    }

    ~Helpers()
    {
        if (!queue_) return;
        {
            const std::lock_guard<std::mutex> guard(queue_->lock);
            queue_->stopping = true;
            queue_->requestsWaiting.notify_all();
        }
        for (std::thread& thread : threads_) thread.join();
        {
            const std::lock_guard<std::mutex> guard(Control().lock);
            Control().queue.reset();
        }
        closesocket(queue_->wake);
    }

    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    // The queue to poll and to hand requests to; null without one.
    AnswerQueue* Queue() const { return queue_.get(); }
    // Whether requests go to helper threads (else the loop prepares them).
    bool Running() const { return !threads_.empty(); }

private:
    std::shared_ptr<AnswerQueue> queue_;
    std::vector<std::thread> threads_;
};

bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }

void CloseConnection(Connection* c)
{
    if (c->socket != INVALID_SOCKET) closesocket(c->socket);
    c->socket = INVALID_SOCKET;
    c->answer = Answer();
    c->phase = Phase::Done;
}

void StartAnswer(Connection* c, Answer answer, ULONGLONG now)
{
    c->answer = std::move(answer);
    c->received.clear();
    c->received.shrink_to_fit();
    c->phase = Phase::Answer;
    c->windowStart = now;
    c->windowBytes = 0;
}

void StartClosing(Connection* c, ULONGLONG now)
{
    shutdown(c->socket, SD_SEND);
    c->answer = Answer();
    c->phase = Phase::Closing;
    c->deadline = now + CLOSING_TIMEOUT_MS;
}

// A request that was cut off or would not end gets 400; a client that sent
// nothing at all is let go without a word.
void RefuseRequest(Connection* c, ULONGLONG now)
{
    if (c->received.empty()) {
        CloseConnection(c);
    } else {
        c->lingers = true;
        StartAnswer(c, BadRequestAnswer(UnixSecondsNow()), now);
    }
}

void FinishAnswer(Connection* c, ULONGLONG now)
{
    if (c->lingers) {
        StartClosing(c, now);
    } else {
        CloseConnection(c);
    }
}

// The size of the next piece of a download, by how soon its client took the
// last one.
size_t NextPieceSize(Connection* c, ULONGLONG now)
{
    if (c->lastPieceAt != 0) {
        const ULONGLONG took = now - c->lastPieceAt;
        if (took <= FAST_PIECE_MS) {
            c->piece = std::min(c->piece * 2, MAX_PIECE);
        } else if (took > SLOW_PIECE_MS) {
            c->piece = std::max(c->piece / 2, MIN_PIECE);
        }
    }
    c->lastPieceAt = now;
    return c->piece;
}

// Copies what is left of `text` from `sent` on into the buffer behind `length`.
void AppendUnsent(const std::string& text, size_t sent, std::vector<char>* buffer, size_t* length)
{
    const size_t count = std::min(text.size() - sent, buffer->size() - *length);
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(sent),
              text.begin() + static_cast<std::ptrdiff_t>(sent + count), buffer->begin() + static_cast<std::ptrdiff_t>(*length));
    *length += count;
}

// Counts `sent` bytes off the head, then the page, then the file.
void CountSent(Connection* c, size_t sent)
{
    const size_t ofHead = std::min(sent, c->answer.head.size() - c->headSent);
    c->headSent += ofHead;
    sent -= ofHead;
    if (c->answer.text) {
        const size_t ofText = std::min(sent, c->answer.text->size() - c->textSent);
        c->textSent += ofText;
        sent -= ofText;
    }
    c->answer.fileOffset += static_cast<int64_t>(sent);
    c->answer.fileLength -= static_cast<int64_t>(sent);
}

// Sends the next part of the answer: what is left of the head and the page,
// and a piece of the file behind them, in one send (so that a download's
// head and its first data leave together). `buffer` is the loop's.
void SendAnswer(Connection* c, ULONGLONG now, std::vector<char>* buffer)
{
    for (int turn = 0; turn < PIECES_PER_TURN; ++turn) {
        size_t length = 0;
        AppendUnsent(c->answer.head, c->headSent, buffer, &length);
        if (c->answer.text) AppendUnsent(*c->answer.text, c->textSent, buffer, &length);
        if (c->answer.file && c->answer.fileLength > 0 && length < buffer->size()) {
            const size_t wanted = static_cast<size_t>(std::min<int64_t>(
                c->answer.fileLength, static_cast<int64_t>(std::min(NextPieceSize(c, now), buffer->size() - length))));
            const int64_t got = ReadFileAt(c->answer.file.get(), c->answer.fileOffset, buffer->data() + length, wanted);
            // The file gave out before the announced length (it shrank): the
            // answer cannot be completed.
            if (got <= 0) {
                CloseConnection(c);
                return;
            }
            length += static_cast<size_t>(got);
        }
        if (length == 0) {
            FinishAnswer(c, now);
            return;
        }
        const int sent = send(c->socket, buffer->data(), static_cast<int>(std::min<size_t>(length, INT_MAX)), 0);
        if (sent == SOCKET_ERROR) {
            if (!WouldBlock()) CloseConnection(c);
            return;
        }
        CountSent(c, static_cast<size_t>(sent));
        c->windowBytes += static_cast<uint64_t>(sent);
        if (static_cast<size_t>(sent) < length) return;  // the rest is read again when the socket has room
    }
}

void DiscardUntilHangUp(Connection* c)
{
    char buffer[BUF_SIZE];
    const int got = recv(c->socket, buffer, sizeof buffer, 0);
    if (got == SOCKET_ERROR && WouldBlock()) return;
    if (got <= 0) {
        CloseConnection(c);
        return;
    }
    c->discarded += static_cast<size_t>(got);
    if (c->discarded > CLOSING_MAX_DISCARD) CloseConnection(c);
}

void CheckTimeLimits(Connection* c, ULONGLONG now)
{
    switch (c->phase) {
    case Phase::Request:
        if (now >= c->deadline) RefuseRequest(c, now);
        break;
    case Phase::Answer:
        if (now - c->windowStart >= RATE_WINDOW_MS) {
            if (c->windowBytes < MIN_BYTES_PER_WINDOW) {
                CloseConnection(c);
            } else {
                c->windowStart = now;
                c->windowBytes = 0;
            }
        }
        break;
    case Phase::Closing:
        if (now >= c->deadline) CloseConnection(c);
        break;
    case Phase::Preparing:
    case Phase::Done: break;
    }
}

// The loop over the connections; everything in it runs on the loop thread.
class HttpServer {
public:
    HttpServer(SOCKET listening, AnswerQueue* queue, bool helpersRunning)
        : listening_(listening), queue_(queue), helpersRunning_(helpersRunning), buffer_(MAX_PIECE)
    {
    }

    ~HttpServer()
    {
        for (const auto& c : connections_) CloseConnection(c.get());
    }

    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void Run()
    {
        while (!Control().stopping) {
            const ULONGLONG before = GetTickCount64();
            const bool accepting = before >= acceptPausedUntil_ &&
                                   (connections_.size() < MAX_CONNECTIONS || OldestUnanswered(before) != nullptr);
            if (!PollEverything(accepting)) {
                Sleep(FAILED_CALL_PAUSE_MS);
                continue;
            }
            if (Control().stopping) break;
            const ULONGLONG now = GetTickCount64();
            for (size_t i = 0; i < polled_.size(); ++i) {
                if (polls_[i].revents == 0) continue;
                if (polled_[i] != nullptr) {
                    Step(polled_[i], now);
                } else if (polls_[i].fd == listening_) {
                    AcceptNew(now);
                } else {
                    TakeAnswers(now);
                }
            }
            for (const auto& c : connections_) CheckTimeLimits(c.get(), now);
            RemoveClosed();
        }
    }

private:
    // One poll over every connection that waits for its client, the wake
    // socket and the listening socket; false when the poll failed. The
    // listening socket comes last, so that the requests that have come are
    // read before new connections are taken in.
    bool PollEverything(bool accepting)
    {
        polls_.clear();
        polled_.clear();
        for (const auto& c : connections_) {
            if (c->phase == Phase::Preparing) continue;
            Poll(c->socket, c->phase == Phase::Answer ? POLLWRNORM : POLLRDNORM, c.get());
        }
        if (queue_ != nullptr) Poll(queue_->wake, POLLRDNORM, nullptr);
        if (accepting) Poll(listening_, POLLRDNORM, nullptr);
        return WSAPoll(polls_.data(), static_cast<ULONG>(polls_.size()), POLL_WAIT_MS) != SOCKET_ERROR;
    }

    void Poll(SOCKET socket, short events, Connection* c)
    {
        polls_.push_back(WSAPOLLFD{socket, events, 0});
        polled_.push_back(c);
    }

    void Step(Connection* c, ULONGLONG now)
    {
        switch (c->phase) {
        case Phase::Request: ReadRequest(c, now); break;
        case Phase::Answer: SendAnswer(c, now, &buffer_); break;
        case Phase::Closing: DiscardUntilHangUp(c); break;
        case Phase::Preparing:
        case Phase::Done: break;
        }
    }

    void ReadRequest(Connection* c, ULONGLONG now)
    {
        char buffer[HTTP_MAX_REQUEST];
        const int room = HTTP_MAX_REQUEST - static_cast<int>(c->received.size());
        const int got = recv(c->socket, buffer, room, 0);
        if (got == SOCKET_ERROR) {
            if (!WouldBlock()) CloseConnection(c);
            return;
        }
        if (got == 0) {
            RefuseRequest(c, now);
            return;
        }
        c->received.append(buffer, static_cast<size_t>(got));
        size_t headLength = 0;
        switch (CheckRequest(c->received, &headLength)) {
        case RequestProgress::Complete:
            c->lingers = c->received.size() > headLength;
            Prepare(c, c->received.substr(0, headLength), now);
            break;
        case RequestProgress::TooLong:
            RefuseRequest(c, now);
            break;
        case RequestProgress::Incomplete: break;
        }
    }

    void Prepare(Connection* c, std::string requestHead, ULONGLONG now)
    {
        if (!helpersRunning_) {
            StartAnswer(c, AnswerRequest(requestHead, FileListEntries(), UnixSecondsNow()), now);
            return;
        }
        c->phase = Phase::Preparing;
        const std::lock_guard<std::mutex> guard(queue_->lock);
        queue_->requests.emplace_back(c->id, std::move(requestHead));
        queue_->requestsWaiting.notify_one();
    }

    void TakeAnswers(ULONGLONG now)
    {
        DrainWakeUps(queue_->wake);
        std::vector<std::pair<uint64_t, Answer>> answers;
        {
            const std::lock_guard<std::mutex> guard(queue_->lock);
            answers.swap(queue_->answers);
        }
        for (auto& answer : answers) {
            for (const auto& c : connections_) {
                if (c->id == answer.first && c->phase == Phase::Preparing) StartAnswer(c.get(), std::move(answer.second), now);
            }
        }
    }

    // When every slot is taken, the connection that has waited longest
    // without being served (still sending its request after a second, or
    // already answered) gives its slot to a new one. One that has only just
    // come keeps it: a crowd that arrives at once is served in turn, the
    // later ones waiting in the backlog, rather than dropped.
    Connection* OldestUnanswered(ULONGLONG now) const
    {
        Connection* oldest = nullptr;
        for (const auto& c : connections_) {
            const bool idle = c->phase == Phase::Request && now - c->acceptedAt >= GIVE_WAY_AFTER_MS;
            if (!idle && c->phase != Phase::Closing) continue;
            if (oldest == nullptr || c->acceptedAt < oldest->acceptedAt) oldest = c.get();
        }
        return oldest;
    }

    void AcceptNew(ULONGLONG now)
    {
        for (;;) {
            if (connections_.size() >= MAX_CONNECTIONS) {
                Connection* const giving = OldestUnanswered(now);
                if (giving == nullptr) return;
                CloseConnection(giving);
                RemoveClosed();
            }
            const SOCKET client = accept(listening_, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                // Out of sockets or memory: the connection stays in the
                // backlog, and the listening socket stays readable.
                if (!WouldBlock() && WSAGetLastError() != WSAECONNRESET) acceptPausedUntil_ = now + FAILED_CALL_PAUSE_MS;
                if (WSAGetLastError() == WSAECONNRESET) continue;
                return;
            }
            u_long nonBlocking = 1;
            if (ioctlsocket(client, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
                closesocket(client);
                continue;
            }
            std::unique_ptr<Connection> c(new Connection);
            c->id = ++lastId_;
            c->socket = client;
            c->acceptedAt = now;
            c->deadline = now + REQUEST_TIMEOUT_MS;
            connections_.push_back(std::move(c));
        }
    }

    void RemoveClosed()
    {
        connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                          [](const std::unique_ptr<Connection>& c) { return c->phase == Phase::Done; }),
                           connections_.end());
    }

    SOCKET listening_;
    AnswerQueue* queue_;
    bool helpersRunning_;
    uint64_t lastId_ = 0;
    ULONGLONG acceptPausedUntil_ = 0;
    std::vector<std::unique_ptr<Connection>> connections_;
    // This turn's poll set; polled_[i] is the connection of polls_[i], or
    // null for the listening and the wake socket.
    std::vector<WSAPOLLFD> polls_;
    std::vector<Connection*> polled_;
    // Each piece of a download is read into it and sent from it.
    std::vector<char> buffer_;
};

// Loop thread: the listening socket on HTTP_PORT, non-blocking, or
// INVALID_SOCKET when it cannot be had.
SOCKET OpenListeningSocket()
{
    const SOCKET listening = socket(AF_INET, SOCK_STREAM, 0);
    if (listening == INVALID_SOCKET) return INVALID_SOCKET;
    u_long nonBlocking = 1;
    if (!BindToAnyAddress(listening, HTTP_PORT) || ioctlsocket(listening, FIONBIO, &nonBlocking) == SOCKET_ERROR ||
        listen(listening, LISTEN_BACKLOG) == SOCKET_ERROR) {
        closesocket(listening);
        return INVALID_SOCKET;
    }
    return listening;
}

// Loop thread: the server's whole life.
void RunHttpServer()
{
    const SOCKET listening = OpenListeningSocket();
    if (listening == INVALID_SOCKET) {
        PostToMainWindowUntilTaken(WM_PORT_TAKEN, HTTP_PORT, 0);
        return;
    }
    {
        const Helpers helpers;
        HttpServer server(listening, helpers.Queue(), helpers.Running());
        server.Run();
    }
    closesocket(listening);
}

}  // namespace

void StartHttpServer()
{
    ServerControl& control = Control();
    if (control.loop.joinable()) return;
    control.stopping = false;
    try {
        control.loop = std::thread(RunHttpServer);
    } catch (const std::system_error&) {
        PostMessageA(g_hMainWnd, WM_PORT_TAKEN, HTTP_PORT, 0);
    }
}

void StopHttpServer()
{
    ServerControl& control = Control();
    if (!control.loop.joinable()) return;
    control.stopping = true;
    {
        const std::lock_guard<std::mutex> guard(control.lock);
        if (control.queue) WakeLoop(control.queue.get());
    }
    control.loop.join();
}
