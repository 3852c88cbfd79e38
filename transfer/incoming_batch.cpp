// Everything here runs on the batch's worker thread.
#include "transfer/incoming_batch.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/constants.h"
#include "app/progress.h"
#include "app/shared_state.h"
#include "app/socket_util.h"
#include "transfer/batch_reply.h"
#include "transfer/partial_file.h"
#include "transfer/progress_pacing.h"
#include "transfer/receive_server.h"

namespace {

// A wait for data is cut into slices of this length, so that a stop takes
// effect soon also while nothing comes.
constexpr int RECEIVE_WAIT_SLICE_MS = 100;

// A sender that sends nothing this long while data should come counts as
// gone. A person's time to answer never counts: the request was answered
// before the worker started.
constexpr ULONGLONG SENDER_SILENCE_MS = TRANSFER_SILENCE_TIMEOUT_S * 1000ull;

// How a wait for more data ended.
enum class Arrival { Data, StreamEnded, Broken, Silent, Stopped };

// The batch's connection and the piece of the stream in hand: bytes
// [begin, end) of `piece` are received and not yet written.
struct Stream {
    SOCKET connection = INVALID_SOCKET;
    std::vector<char> piece;
    size_t begin = 0;
    size_t end = 0;
    ULONGLONG lastDataAt = 0;
};

// The worker's count of the batch, reported to the window at the screen's
// pace, and once more whenever the data pauses, so the display never stays
// behind while nothing moves.
struct Progress {
    uint64_t received = 0;
    uint64_t reported = 0;
    ProgressPacer pacer;
};

void Report(const IncomingBatch& batch, Progress& progress)
{
    // A message that cannot be posted is skipped: the next carries the count.
    PostMessageA(g_hMainWnd, WM_RECEIVE_PROGRESS, batch.offer->id, static_cast<LPARAM>(progress.received));
    progress.reported = progress.received;
}

void CountData(IncomingBatch& batch, Progress& progress, uint64_t bytes, bool last)
{
    progress.received += bytes;
    if (ShouldPostProgress(progress.pacer, SteadyClockNs(), last)) Report(batch, progress);
}

// Receives the next piece of the stream, as large as has arrived (up to
// TRANSFER_PIECE_SIZE), waiting in slices until some comes, the stream ends,
// the sender is silent too long or the batch is asked to stop.
Arrival ReceivePiece(Stream& stream, const IncomingBatch& batch, Progress& progress)
{
    for (;;) {
        if (batch.stop != StopRequest::None) return Arrival::Stopped;
        const int received = recv(stream.connection, stream.piece.data(), static_cast<int>(stream.piece.size()), 0);
        if (received > 0) {
            stream.begin = 0;
            stream.end = static_cast<size_t>(received);
            stream.lastDataAt = GetTickCount64();
            return Arrival::Data;
        }
        if (received == 0) return EndOfStreamWasReset(stream.connection) ? Arrival::Broken : Arrival::StreamEnded;
        if (WSAGetLastError() != WSAEWOULDBLOCK) return Arrival::Broken;
        if (GetTickCount64() - stream.lastDataAt >= SENDER_SILENCE_MS) return Arrival::Silent;
        if (progress.reported != progress.received) Report(batch, progress);
        WSAPOLLFD poll = {stream.connection, POLLRDNORM, 0};
        if (WSAPoll(&poll, 1, RECEIVE_WAIT_SLICE_MS) == SOCKET_ERROR) return Arrival::Broken;
    }
}

ReceiveEnd EndOf(Arrival arrival, const IncomingBatch& batch)
{
    switch (arrival) {
    case Arrival::StreamEnded:
        return ReceiveEnd::SenderStopped;
    case Arrival::Silent:
        return ReceiveEnd::SenderSilent;
    case Arrival::Stopped:
        return batch.stop == StopRequest::User ? ReceiveEnd::ReceiverCancelled : ReceiveEnd::ReceiverClosing;
    default:
        return ReceiveEnd::ConnectionBroken;
    }
}

// Writes one file's bytes as they arrive. Stored (the file is whole), or
// why it stopped.
ReceiveEnd ReceiveFileData(Stream& stream, PartialFile& file, uint64_t size, IncomingBatch& batch, Progress& progress,
                           bool lastFile)
{
    uint64_t remaining = size;
    while (remaining != 0) {
        if (stream.begin == stream.end) {
            const Arrival arrival = ReceivePiece(stream, batch, progress);
            if (arrival != Arrival::Data) return EndOf(arrival, batch);
        }
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(stream.end - stream.begin, remaining));
        if (!WritePartialFile(file, stream.piece.data() + stream.begin, piece)) return ReceiveEnd::WriteFailed;
        stream.begin += piece;
        remaining -= piece;
        CountData(batch, progress, piece, lastFile && remaining == 0);
    }
    return ReceiveEnd::Stored;
}

// Receives file `index` of the offer and puts it in place; Stored, or why
// the batch stops here: the file then leaves nothing behind, and an older
// file of its name stays as it was.
ReceiveEnd ReceiveOneFile(Stream& stream, size_t index, BatchStore& store, IncomingBatch& batch, Progress& progress,
                          ReceiveOutcome& outcome)
{
    const OfferedFile& offered = batch.offer->files[index];
    if (batch.stop != StopRequest::None) return EndOf(Arrival::Stopped, batch);
    if (offered.problem != NameProblem::None) {
        outcome.nameProblem = offered.problem;
        return ReceiveEnd::NameUnstorable;
    }
    const std::wstring name = StoredNameOf(offered);
    PartialFile file;
    switch (CreatePartialFile(store, name, offered.size, file, outcome.nameProblem)) {
    case PartialStart::NameUnstorable:
        return ReceiveEnd::NameUnstorable;
    case PartialStart::Failed:
        return ReceiveEnd::WriteFailed;
    default:
        break;
    }
    const ReceiveEnd received =
        ReceiveFileData(stream, file, offered.size, batch, progress, index + 1 == batch.offer->files.size());
    if (received != ReceiveEnd::Stored) {
        DiscardPartialFile(file);
        return received;
    }
    const Placement placement = PlacePartialFile(file, name, store);
    if (placement == Placement::Failed) return ReceiveEnd::WriteFailed;
    ++outcome.filesStored;
    if (placement == Placement::Renumbered) ++outcome.filesRenumbered;
    return ReceiveEnd::Stored;
}

// Stores the offered files in order, each under its final name only once it
// is complete. Stops at the first file that cannot be stored whole; no later
// file is touched, and the files before it stay.
ReceiveOutcome ReceiveFiles(Stream& stream, IncomingBatch& batch)
{
    ReceiveOutcome outcome;
    outcome.filesInBatch = static_cast<uint32_t>(batch.offer->files.size());
    if (!MakeReceivedFolder()) {
        outcome.end = ReceiveEnd::WriteFailed;
        return outcome;
    }
    std::vector<std::wstring> names;
    names.reserve(batch.offer->files.size());
    for (const OfferedFile& file : batch.offer->files) names.push_back(StoredNameOf(file));
    BatchStore store(names);
    Progress progress;
    for (size_t i = 0; i < batch.offer->files.size() && outcome.end == ReceiveEnd::Stored; ++i) {
        batch.currentFile = static_cast<uint32_t>(i);
        outcome.end = ReceiveOneFile(stream, i, store, batch, progress, outcome);
    }
    return outcome;
}

StopCause CauseOf(ReceiveEnd end)
{
    switch (end) {
    case ReceiveEnd::ReceiverCancelled:
        return StopCause::ReceiverCancelled;
    case ReceiveEnd::ReceiverClosing:
        return StopCause::ReceiverClosing;
    case ReceiveEnd::SenderStopped:
        return StopCause::StreamEnded;
    case ReceiveEnd::SenderSilent:
        return StopCause::SenderSilent;
    case ReceiveEnd::NameUnstorable:
        return StopCause::NameUnstorable;
    default:
        return StopCause::WriteFailed;
    }
}

// The reply that ends the batch, now that the worker reads nothing more.
BatchReply ReplyFor(const ReceiveOutcome& outcome)
{
    BatchReply reply;
    reply.filesStored = outcome.filesStored;
    if (outcome.end == ReceiveEnd::Stored) {
        reply.kind = ReplyKind::Stored;
        return reply;
    }
    reply.kind = ReplyKind::Stopped;
    reply.cause = CauseOf(outcome.end);
    reply.fileIndex = outcome.filesStored;
    return reply;
}

}  // namespace

void SendReplyAndShut(SOCKET connection, const BatchReply& reply)
{
    const std::string bytes = BuildBatchReply(reply);
    // Nothing else is ever sent on the connection: the 16 bytes fit.
    send(connection, bytes.data(), static_cast<int>(bytes.size()), 0);
    shutdown(connection, SD_SEND);
}

void ReceiveBatch(const std::shared_ptr<IncomingBatch>& batch, SOCKET connection, std::vector<char> readAhead,
                  const BatchEnded& ended)
{
    Stream stream;
    stream.connection = connection;
    stream.piece.resize(TRANSFER_PIECE_SIZE);
    stream.end = std::min(readAhead.size(), stream.piece.size());
    std::memcpy(stream.piece.data(), readAhead.data(), stream.end);
    readAhead = std::vector<char>();
    stream.lastDataAt = GetTickCount64();

    const ReceiveOutcome outcome = ReceiveFiles(stream, *batch);

    SOCKET leftover = connection;
    if (outcome.end == ReceiveEnd::ConnectionBroken) {
        CloseAbortively(connection);
        leftover = INVALID_SOCKET;
    } else {
        SendReplyAndShut(connection, ReplyFor(outcome));
    }
    {
        std::lock_guard<std::mutex> guard(batch->lock);
        batch->outcome = outcome;
        batch->ended = true;
    }
    PostToMainWindowUntilTaken(WM_RECEIVE_BATCH_ENDED, batch->offer->id, 0);
    ended(leftover);
}
