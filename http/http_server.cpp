// The download server's socket side: one worker thread that serves every
// connection from one event loop over non-blocking sockets, the file list
// read at each request, and the files read from disk. What the answers say
// is built in http_format.cpp.
//
// No client can hold the page off: a connection costs a few kilobytes and a
// slot in the poll set, never a thread, and one that sends no request, or
// takes the data of a download too slowly, is dropped after a while.
#include "http/http_server.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ansi_text.h"
#include "app/bare_name.h"
#include "app/file_list.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "app/texts.h"
#include "http/http_format.h"

namespace {

// Connections held at once. Each costs at most a request buffer and a data
// chunk (about 16 KiB) besides its socket; beyond this many, the oldest
// connection that has not yet been answered makes room, or new ones wait in
// the listen backlog.
constexpr size_t MAX_CONNECTIONS = 512;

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

// After the answer the connection is shut for sending and kept until the
// client has read it and hung up, so that nothing it still sends turns the
// close into a reset that could destroy the answer's end; but not longer
// than this, and not for more than this many unread bytes.
constexpr ULONGLONG CLOSING_TIMEOUT_MS = 10 * 1000;
constexpr size_t CLOSING_MAX_DISCARD = 64 * 1024;

// Chunks one download may send in one turn of the loop before the others
// have their turn.
constexpr int CHUNKS_PER_TURN = 32;

// The loop wakes at least this often to check the time limits.
constexpr int POLL_WAIT_MS = 1000;

constexpr int LISTEN_BACKLOG = SOMAXCONN;

enum class Phase {
    Request,  // reading the request
    Answer,   // sending the answer
    Closing,  // answer sent, waiting for the client to hang up
    Done,     // closed; removed after this turn
};

// What a request is answered with: the status line and headers (or a whole
// fixed answer or page), then `bodyLength` bytes of `file` from where it stands.
struct Answer {
    std::shared_ptr<const std::string> head;
    std::unique_ptr<std::ifstream> file;
    int64_t bodyLength = 0;
};

struct Connection {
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
    size_t discarded = 0;
};

std::shared_ptr<const std::string> SharedText(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

// The status line and headers of a fixed answer, for HEAD.
std::string HeadOf(const std::string& answer)
{
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? answer : answer.substr(0, end + 4);
}

Answer FixedAnswer(const char* text, bool headOnly)
{
    Answer answer;
    answer.head = SharedText(headOnly ? HeadOf(text) : std::string(text));
    return answer;
}

std::vector<ListedFile> ListedFiles(const std::vector<std::string>& entries, bool measure)
{
    std::vector<ListedFile> files;
    for (const std::string& entry : entries) {
        const std::string bare = BareName(entry);
        int64_t size = -1;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (measure && GetFileAttributesExA(entry.c_str(), GetFileExInfoStandard, &data) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        }
        files.push_back(ListedFile{bare, Utf8FromAnsi(bare), size});
    }
    return files;
}

// Clients that ask for the page at once mostly get the same page: they share
// one copy of it while they are sent it.
std::shared_ptr<const std::string> SharedPage(std::string page)
{
    static std::shared_ptr<const std::string> last;
    if (!last || *last != page) last = SharedText(std::move(page));
    return last;
}

Answer PageAnswer(bool headOnly)
{
    const std::vector<ListedFile> files = ListedFiles(FileListEntries(), true);
    const std::string body = BuildPageBody(Utf8FromAnsi(TXT_PAGE_HEADING), files);
    Answer answer;
    answer.head = SharedPage(BuildPageHeader(body.size()) + (headOnly ? std::string() : body));
    return answer;
}

uint64_t LastWriteTime(const std::string& path, bool* ok)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    *ok = GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != 0;
    if (!*ok) return 0;
    return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

Answer FileAnswer(const std::string& request, const std::string& path, bool headOnly)
{
    std::unique_ptr<std::ifstream> file(new std::ifstream(path, std::ios::binary | std::ios::ate));
    const std::streamoff end = *file ? static_cast<std::streamoff>(file->tellg()) : -1;
    bool measured = false;
    const uint64_t written = LastWriteTime(path, &measured);
    if (end < 0 || !measured) return FixedAnswer(HTTP_SERVER_ERROR_ANSWER, headOnly);

    const std::string bare = BareName(path);
    DownloadInfo info;
    info.size = static_cast<int64_t>(end);
    info.utf8Name = Utf8FromAnsi(bare);
    info.contentType = ContentTypeFor(bare);
    info.entityTag = MakeEntityTag(info.size, written);
    info.lastModified = FormatHttpDate(UnixSecondsFromFileTime(written));

    std::string range;
    std::string ifRange;
    const bool hasRange = FindHeader(request, "Range", &range);
    const bool current = !FindHeader(request, "If-Range", &ifRange) ||
                         IfRangeMatches(ifRange, info.entityTag, info.lastModified);
    const RangeChoice choice = ChooseRange(hasRange, range, current, info.size);

    Answer answer;
    answer.head = SharedText(BuildDownloadHeader(info, choice));
    if (headOnly || choice.kind == RangeKind::Unsatisfiable || choice.length == 0) return answer;
    file->seekg(choice.first);
    answer.file = std::move(file);
    answer.bodyLength = choice.length;
    return answer;
}

// The answer to a whole request head. The list is read afresh, so a file
// added or removed in the window counts from the next request on.
Answer AnswerRequest(const std::string& head)
{
    // The request text ends at its first NUL.
    const std::string request = head.substr(0, head.find('\0'));
    const bool headOnly = IsHeadRequest(request);
    const std::string path = ExtractRequestPath(request);
    if (IsPagePath(path)) return PageAnswer(headOnly);

    const std::vector<std::string> entries = FileListEntries();
    const int found = FindRequestedFile(ListedFiles(entries, false), RequestedName(path));
    if (found < 0) return FixedAnswer(HTTP_NOT_FOUND_ANSWER, headOnly);
    return FileAnswer(request, entries[static_cast<size_t>(found)], headOnly);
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
        StartAnswer(c, FixedAnswer(HTTP_BAD_REQUEST_ANSWER, false), now);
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
    case RequestProgress::Complete: StartAnswer(c, AnswerRequest(c->received.substr(0, headLength)), now); break;
    case RequestProgress::TooLong: StartAnswer(c, FixedAnswer(HTTP_BAD_REQUEST_ANSWER, false), now); break;
    case RequestProgress::Incomplete: break;
    }
}

// Reads the next chunk of the body; false when the file gives out before
// the announced length (it shrank): the answer cannot be completed.
bool NextChunk(Connection* c)
{
    if (c->chunk.empty()) c->chunk.resize(BUF_SIZE);
    const int64_t wanted = std::min<int64_t>(BUF_SIZE, c->answer.bodyLength);
    c->answer.file->read(c->chunk.data(), static_cast<std::streamsize>(wanted));
    const std::streamsize got = c->answer.file->gcount();
    if (got <= 0) return false;
    c->chunkLength = static_cast<size_t>(got);
    c->chunkSent = 0;
    c->answer.bodyLength -= got;
    return true;
}

void SendAnswer(Connection* c, ULONGLONG now)
{
    for (int turn = 0; turn < CHUNKS_PER_TURN; ++turn) {
        const char* data = nullptr;
        size_t length = 0;
        const std::string& head = *c->answer.head;
        if (c->headSent < head.size()) {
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
            StartClosing(c, now);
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

void Step(Connection* c, ULONGLONG now)
{
    switch (c->phase) {
    case Phase::Request: ReadRequest(c, now); break;
    case Phase::Answer: SendAnswer(c, now); break;
    case Phase::Closing: DiscardUntilHangUp(c); break;
    case Phase::Done: break;
    }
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
    case Phase::Done: break;
    }
}

short EventsWanted(const Connection& c) { return c.phase == Phase::Answer ? POLLWRNORM : POLLRDNORM; }

class HttpServer {
public:
    explicit HttpServer(SOCKET listening) : listening_(listening) {}

    void Run()
    {
        while (g_httpRunning) {
            const bool accepting = connections_.size() < MAX_CONNECTIONS || OldestUnanswered() != nullptr;
            polls_.clear();
            if (accepting) polls_.push_back(WSAPOLLFD{listening_, POLLRDNORM, 0});
            for (const auto& c : connections_) polls_.push_back(WSAPOLLFD{c->socket, EventsWanted(*c), 0});
            const int ready = WSAPoll(polls_.data(), static_cast<ULONG>(polls_.size()), POLL_WAIT_MS);
            const ULONGLONG now = GetTickCount64();
            if (ready > 0) {
                const size_t first = accepting ? 1 : 0;
                for (size_t i = first; i < polls_.size(); ++i) {
                    if (polls_[i].revents != 0) Step(connections_[i - first].get(), now);
                }
                if (accepting && polls_[0].revents != 0) AcceptNew(now);
            }
            for (const auto& c : connections_) CheckTimeLimits(c.get(), now);
            RemoveClosed();
        }
        for (const auto& c : connections_) CloseConnection(c.get());
        closesocket(listening_);
    }

private:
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
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<WSAPOLLFD> polls_;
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
    HttpServer(listening).Run();
}

}  // namespace

void StartHttpServer()
{
    g_httpThread = std::thread(RunHttpWorker);
    g_httpThread.detach();
}

void StopHttpServer() { g_httpRunning = false; }
