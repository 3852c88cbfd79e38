// The download server's socket side: one thread runs an event loop over
// non-blocking sockets that reads every request and sends every answer, and
// a few helper threads prepare the answers (reading the file list from the
// window and opening files), which may wait.
//
// No client can hold the page off: a connection costs a few kilobytes and a
// slot in the poll set, never a thread, and one that sends no request, or
// takes the data of a download too slowly, is dropped after a while.
#include "http/http_server.h"

#include <process.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "app/socket_util.h"
#include "http/http_answer.h"
#include "http/http_format.h"

namespace {

// Connections held at once. Each costs at most its request (8 KiB, in a
// buffer of up to 16 KiB) and one chunk of data with the head before it
// (about 8.5 KiB) besides its socket and open file; beyond this many, the oldest
// connection that has not yet been answered makes room, or new ones wait in
// the listen backlog.
constexpr size_t MAX_CONNECTIONS = 512;

// Answers prepared at the same time. Reading the list waits for the window
// thread and opening a file for the disk; the socket loop goes on meanwhile.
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

// Chunks one download may send in one turn of the loop before the others
// have their turn.
constexpr int CHUNKS_PER_TURN = 32;

// The loop wakes at least this often to check the time limits.
constexpr int POLL_WAIT_MS = 1000;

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
    size_t headSent = 0;
    std::vector<char> chunk;
    size_t chunkLength = 0;
    size_t chunkSent = 0;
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
// polls with the rest; the loop takes one datagram and every answer there is.
struct AnswerQueue {
    std::mutex lock;
    std::condition_variable requestsWaiting;
    std::deque<std::pair<uint64_t, std::string>> requests;
    std::vector<std::pair<uint64_t, Answer>> answers;
    SOCKET wake = INVALID_SOCKET;
    sockaddr_in wakeAddress = {};
    bool stopping = false;

    ~AnswerQueue()
    {
        if (wake != INVALID_SOCKET) closesocket(wake);
    }
};

// A helper thread; `start` is its own heap copy of the queue's owner.
unsigned __stdcall PrepareAnswers(void* start)
{
    const std::shared_ptr<AnswerQueue> queue = *static_cast<std::shared_ptr<AnswerQueue>*>(start);
    delete static_cast<std::shared_ptr<AnswerQueue>*>(start);
    std::unique_lock<std::mutex> guard(queue->lock);
    while (!queue->stopping) {
        if (queue->requests.empty()) {
            queue->requestsWaiting.wait(guard);
            continue;
        }
        std::pair<uint64_t, std::string> request = std::move(queue->requests.front());
        queue->requests.pop_front();
        guard.unlock();
        Answer answer = AnswerRequest(request.second);
        guard.lock();
        queue->answers.emplace_back(request.first, std::move(answer));
        if (queue->answers.size() == 1) {
            const char signal = 0;
            sendto(queue->wake, &signal, 1, 0, reinterpret_cast<const sockaddr*>(&queue->wakeAddress),
                   sizeof queue->wakeAddress);
        }
    }
    return 0;
}

// A UDP socket on 127.0.0.1 that the helpers send to; its address in `address`.
SOCKET OpenWakeSocket(sockaddr_in* address)
{
    const SOCKET wake = socket(AF_INET, SOCK_DGRAM, 0);
    if (wake == INVALID_SOCKET) return INVALID_SOCKET;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof local;
    u_long nonBlocking = 1;
    if (bind(wake, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR ||
        getsockname(wake, reinterpret_cast<sockaddr*>(&local), &length) == SOCKET_ERROR ||
        ioctlsocket(wake, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        closesocket(wake);
        return INVALID_SOCKET;
    }
    *address = local;
    return wake;
}

// The helpers, or none (answers are then prepared on the loop's own thread)
// when the wake socket or the threads cannot be had.
std::shared_ptr<AnswerQueue> StartHelpers()
{
    std::shared_ptr<AnswerQueue> queue = std::make_shared<AnswerQueue>();
    queue->wake = OpenWakeSocket(&queue->wakeAddress);
    if (queue->wake == INVALID_SOCKET) return nullptr;
    int started = 0;
    for (int i = 0; i < PREPARING_THREADS; ++i) {
        std::shared_ptr<AnswerQueue>* start = new std::shared_ptr<AnswerQueue>(queue);
        const uintptr_t thread = _beginthreadex(nullptr, 0, PrepareAnswers, start, 0, nullptr);
        if (thread == 0) {
            delete start;
            break;
        }
        CloseHandle(reinterpret_cast<HANDLE>(thread));
        ++started;
    }
    return started > 0 ? queue : nullptr;
}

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
    c->chunk = std::vector<char>();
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
        StartAnswer(c, BadRequestAnswer(), now);
    }
}

// Reads the next chunk of the body, behind what is left of the head (so that
// a download's head and its first data leave in one send); false when the
// file gives out before the announced length (it shrank): the answer cannot
// be completed.
bool NextChunk(Connection* c)
{
    const std::string& head = *c->answer.head;
    const size_t headLeft = head.size() - c->headSent;
    c->chunk.resize(headLeft + BUF_SIZE);
    std::copy(head.begin() + static_cast<std::ptrdiff_t>(c->headSent), head.end(), c->chunk.begin());
    c->headSent = head.size();
    const int64_t wanted = std::min<int64_t>(BUF_SIZE, c->answer.bodyLength);
    c->answer.file->read(c->chunk.data() + headLeft, static_cast<std::streamsize>(wanted));
    const std::streamsize got = c->answer.file->gcount();
    if (got <= 0) return false;
    c->chunkLength = headLeft + static_cast<size_t>(got);
    c->chunkSent = 0;
    c->answer.bodyLength -= got;
    return true;
}

void FinishAnswer(Connection* c, ULONGLONG now)
{
    if (c->lingers) {
        StartClosing(c, now);
    } else {
        CloseConnection(c);
    }
}

void SendAnswer(Connection* c, ULONGLONG now)
{
    for (int turn = 0; turn < CHUNKS_PER_TURN; ++turn) {
        const std::string& head = *c->answer.head;
        const char* data = nullptr;
        size_t length = 0;
        if (c->headSent < head.size() && !c->answer.file) {
            data = head.data() + c->headSent;
            length = head.size() - c->headSent;
        } else if (c->chunkSent < c->chunkLength) {
            data = c->chunk.data() + c->chunkSent;
            length = c->chunkLength - c->chunkSent;
        } else if (c->answer.bodyLength > 0) {
            if (!NextChunk(c)) {
                CloseConnection(c);
                return;
            }
            continue;
        } else {
            FinishAnswer(c, now);
            return;
        }
        const int sent = send(c->socket, data, static_cast<int>(std::min<size_t>(length, INT_MAX)), 0);
        if (sent == SOCKET_ERROR) {
            if (!WouldBlock()) CloseConnection(c);
            return;
        }
        if (c->headSent < head.size()) {
            c->headSent += static_cast<size_t>(sent);
        } else {
            c->chunkSent += static_cast<size_t>(sent);
        }
        c->windowBytes += static_cast<uint64_t>(sent);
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

class HttpServer {
public:
    HttpServer(SOCKET listening, std::shared_ptr<AnswerQueue> helpers)
        : listening_(listening), helpers_(std::move(helpers))
    {
    }

    void Run()
    {
        while (g_httpRunning) {
            const bool accepting = connections_.size() < MAX_CONNECTIONS || OldestUnanswered() != nullptr;
            PollEverything(accepting);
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
        for (const auto& c : connections_) CloseConnection(c.get());
        closesocket(listening_);
        if (helpers_) {
            const std::lock_guard<std::mutex> guard(helpers_->lock);
            helpers_->stopping = true;
            helpers_->requestsWaiting.notify_all();
        }
    }

private:
    // One poll over the listening socket, the wake socket and every
    // connection that waits for its client.
    void PollEverything(bool accepting)
    {
        polls_.clear();
        polled_.clear();
        if (accepting) Poll(listening_, POLLRDNORM, nullptr);
        if (helpers_) Poll(helpers_->wake, POLLRDNORM, nullptr);
        for (const auto& c : connections_) {
            if (c->phase == Phase::Preparing) continue;
            Poll(c->socket, c->phase == Phase::Answer ? POLLWRNORM : POLLRDNORM, c.get());
        }
        WSAPoll(polls_.data(), static_cast<ULONG>(polls_.size()), POLL_WAIT_MS);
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
        case Phase::Answer: SendAnswer(c, now); break;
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
            c->lingers = true;
            StartAnswer(c, BadRequestAnswer(), now);
            break;
        case RequestProgress::Incomplete: break;
        }
    }

    void Prepare(Connection* c, std::string requestHead, ULONGLONG now)
    {
        if (!helpers_) {
            StartAnswer(c, AnswerRequest(requestHead), now);
            return;
        }
        c->phase = Phase::Preparing;
        const std::lock_guard<std::mutex> guard(helpers_->lock);
        helpers_->requests.emplace_back(c->id, std::move(requestHead));
        helpers_->requestsWaiting.notify_one();
    }

    void TakeAnswers(ULONGLONG now)
    {
        char signal;
        recv(helpers_->wake, &signal, 1, 0);
        std::vector<std::pair<uint64_t, Answer>> answers;
        {
            const std::lock_guard<std::mutex> guard(helpers_->lock);
            answers.swap(helpers_->answers);
        }
        for (auto& answer : answers) {
            for (const auto& c : connections_) {
                if (c->id == answer.first && c->phase == Phase::Preparing) StartAnswer(c.get(), std::move(answer.second), now);
            }
        }
    }

    // When every slot is taken, the connection that has waited longest
    // without being served (still sending its request, or already answered)
    // gives its slot to a new one.
    Connection* OldestUnanswered() const
    {
        Connection* oldest = nullptr;
        for (const auto& c : connections_) {
            if (c->phase != Phase::Request && c->phase != Phase::Closing) continue;
            if (oldest == nullptr || c->acceptedAt < oldest->acceptedAt) oldest = c.get();
        }
        return oldest;
    }

    void AcceptNew(ULONGLONG now)
    {
        for (;;) {
            if (connections_.size() >= MAX_CONNECTIONS) {
                Connection* const giving = OldestUnanswered();
                if (giving == nullptr) return;
                CloseConnection(giving);
                RemoveClosed();
            }
            const SOCKET client = accept(listening_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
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
    std::shared_ptr<AnswerQueue> helpers_;
    uint64_t lastId_ = 0;
    std::vector<std::unique_ptr<Connection>> connections_;
    // This turn's poll set; polled_[i] is the connection of polls_[i], or
    // null for the listening and the wake socket.
    std::vector<WSAPOLLFD> polls_;
    std::vector<Connection*> polled_;
};

void RunHttpWorker()
{
    const SOCKET listening = socket(AF_INET, SOCK_STREAM, 0);
    if (listening == INVALID_SOCKET) return;
    u_long nonBlocking = 1;
    if (!BindToAnyAddress(listening, HTTP_PORT) || ioctlsocket(listening, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        closesocket(listening);
        return;
    }
    listen(listening, LISTEN_BACKLOG);
    g_httpRunning = true;
    HttpServer(listening, StartHelpers()).Run();
}

}  // namespace

void StartHttpServer()
{
    g_httpThread = std::thread(RunHttpWorker);
    g_httpThread.detach();
}

void StopHttpServer() { g_httpRunning = false; }
