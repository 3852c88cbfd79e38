// How the sending end reads the receiver's reply and judges a connection's end.
#include <gtest/gtest.h>

#include <string>

#include "transfer/outgoing_outcome.h"
#include "transfer/path_list_text.h"

namespace {

// Gives the wire bytes of a reply with the given fields, so the reader is tested on exactly what
// BuildBatchReply writes.
std::string Reply(ReplyKind kind, StopCause cause = StopCause::None, uint32_t file = 0, uint32_t stored = 0)
{
    BatchReply reply;
    reply.kind = kind;
    reply.cause = cause;
    reply.fileIndex = file;
    reply.filesStored = stored;
    return BuildBatchReply(reply);
}

// For every split point from 1 to 15, the first piece yields nothing and leaves 16 minus the cut
// wanted; the second completes the reply and leaves nothing wanted.
TEST(ReplyReader, AReplyInAnyNumberOfPiecesIsReadWhole)
{
    const std::string bytes = Reply(ReplyKind::Stopped, StopCause::WriteFailed, 1, 1);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        ReplyReader reader;
        EXPECT_EQ(ReplyBytesWanted(reader), BATCH_REPLY_SIZE);
        EXPECT_FALSE(TakeReplyBytes(reader, bytes.data(), cut));
        EXPECT_EQ(ReplyBytesWanted(reader), BATCH_REPLY_SIZE - cut);
        const std::optional<BatchReply> reply = TakeReplyBytes(reader, bytes.data() + cut, bytes.size() - cut);
        ASSERT_TRUE(reply) << cut;
        EXPECT_EQ(reply->kind, ReplyKind::Stopped);
        EXPECT_EQ(reply->cause, StopCause::WriteFailed);
        EXPECT_EQ(reply->fileIndex, 1u);
        EXPECT_EQ(ReplyBytesWanted(reader), 0u);
    }
}

// Sixteen bytes of x fail the tag check, so the reader marks itself unreadable, wants no more
// bytes and stays that way.
TEST(ReplyReader, BytesThatAreNoReplyAreNeverTakenForOne)
{
    ReplyReader reader;
    const std::string junk(BATCH_REPLY_SIZE, 'x');
    EXPECT_FALSE(TakeReplyBytes(reader, junk.data(), junk.size()));
    EXPECT_TRUE(reader.unreadable);
    EXPECT_EQ(ReplyBytesWanted(reader), 0u);
    // A good reply after them is not looked at either: it would be read out of step.
    const std::string good = Reply(ReplyKind::Stored);
    EXPECT_FALSE(TakeReplyBytes(reader, good.data(), good.size()));
}

// The second argument tells whether the sender had sent its whole stream. The third is the
// sender's own file index, which is used only where the reply gives none, as for a Stored reply
// that came early.
TEST(OutcomeOfReply, EachKindAsTheReceiverSaidIt)
{
    BatchReply refused;
    refused.kind = ReplyKind::Refused;
    EXPECT_EQ(OutcomeOfReply(refused, false, 0).end, SendEnd::Refused);

    BatchReply stopped;
    stopped.kind = ReplyKind::Stopped;
    stopped.cause = StopCause::WriteFailed;
    stopped.fileIndex = 1;
    stopped.filesStored = 1;
    const SendOutcome o = OutcomeOfReply(stopped, false, 2);
    EXPECT_EQ(o.end, SendEnd::ReceiverStopped);
    EXPECT_EQ(o.cause, static_cast<uint8_t>(StopCause::WriteFailed));
    EXPECT_EQ(o.fileIndex, 1u);  // the receiver's count, not the sender's
    EXPECT_EQ(o.filesStored, 1u);

    BatchReply stored;
    stored.kind = ReplyKind::Stored;
    EXPECT_EQ(OutcomeOfReply(stored, true, 3).end, SendEnd::Stored);
    // "Stored" while the stream was not all out contradicts it.
    const SendOutcome early = OutcomeOfReply(stored, false, 1);
    EXPECT_EQ(early.end, SendEnd::ConnectionBroken);
    EXPECT_EQ(early.fileIndex, 1u);
}

// The cases show the rules. A failed connection always counts as broken. An orderly close after
// everything was sent means the files were taken, or no data for a batch of only empty files.
// Otherwise, an end with no sign of reading and no more than UNREAD_BUFFERS_BOUND stream bytes
// counts as probably refused, while reading or more bytes than the bound means broken.
TEST(EndWithoutReply, TheFirstReleasesCloseJudgedAsToday)
{
    ReceiverEvidence none;
    ReceiverEvidence reading;
    reading.reading = true;
    ReceiverEvidence beyondBuffers;
    beyondBuffers.streamBytesSent = UNREAD_BUFFERS_BOUND + 1;
    ReceiverEvidence emptyFilesOnly;
    emptyFilesOnly.batchHasData = false;
    ReceiverEvidence withinBuffers;
    // A count sitting exactly on the bound is still treated as bytes the receiver may never have
    // read.
    withinBuffers.streamBytesSent = UNREAD_BUFFERS_BOUND;
    struct Case {
        PeerEnd how;
        bool everythingSent;
        ReceiverEvidence evidence;
        SendEnd end;
    } cases[] = {
        {PeerEnd::OrderlyClose, true, none, SendEnd::ClosedAfterAll},
        {PeerEnd::OrderlyClose, true, reading, SendEnd::ClosedAfterAll},
        {PeerEnd::OrderlyClose, true, emptyFilesOnly, SendEnd::ClosedNoData},
        {PeerEnd::Reset, true, emptyFilesOnly, SendEnd::ProbablyRefused},
        {PeerEnd::Reset, true, none, SendEnd::ProbablyRefused},
        {PeerEnd::Reset, false, withinBuffers, SendEnd::ProbablyRefused},
        {PeerEnd::OrderlyClose, false, none, SendEnd::ProbablyRefused},
        {PeerEnd::Reset, false, reading, SendEnd::ConnectionBroken},
        {PeerEnd::Reset, true, beyondBuffers, SendEnd::ConnectionBroken},
        {PeerEnd::OrderlyClose, false, reading, SendEnd::ConnectionBroken},
        {PeerEnd::Failed, true, none, SendEnd::ConnectionBroken},
        {PeerEnd::Failed, false, none, SendEnd::ConnectionBroken},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EndWithoutReply(c.how, c.everythingSent, c.evidence), c.end)
            << static_cast<int>(c.how) << " " << c.everythingSent << " " << c.evidence.reading;
}

// With sizes 0, 10, 0, 5, 0, empty files count as sent once the offset reaches them. So 0 bytes
// already points at file 1, 10 at file 3, and 15 or more at 5, one past the last; with no files
// the answer is 0.
TEST(FileAtDataOffset, TheFirstFileNotWhollySent)
{
    const std::vector<uint64_t> sizes = {0, 10, 0, 5, 0};
    struct Case {
        uint64_t sent;
        uint32_t file;
    } cases[] = {{0, 1}, {9, 1}, {10, 3}, {14, 3}, {15, 5}, {1000, 5}};
    for (const Case& c : cases) EXPECT_EQ(FileAtDataOffset(sizes, c.sent), c.file) << c.sent;
    EXPECT_EQ(FileAtDataOffset({}, 0), 0u);
    EXPECT_EQ(FileAtDataOffset({0, 0}, 0), 2u);
}

// Counts are in characters: the 31-character path is kept to 20 as C:\fo, the ellipsis and
// still\name.txt. The name with its backslash is never cut, even when the result then exceeds the
// room.
TEST(ShortenedPath, TheNameStaysWholeAndTheFolderIsCutInTheMiddle)
{
    EXPECT_EQ(ShortenedPath(L"C:\\a\\b.txt", 20), L"C:\\a\\b.txt");
    EXPECT_EQ(ShortenedPath(L"C:\\folder\\deeper\\still\\name.txt", 20), L"C:\\fo\u2026still\\name.txt");
    EXPECT_EQ(ShortenedPath(L"C:\\folder\\deeper\\still\\name.txt", 20).size(), 20u);
    // A name longer than the room is never cut; a bare name stays as it is.
    EXPECT_EQ(ShortenedPath(L"C:\\folder\\a-very-long-name.txt", 10), L"\u2026\\a-very-long-name.txt");
    EXPECT_EQ(ShortenedPath(L"a-very-long-name.txt", 5), L"a-very-long-name.txt");
}

// Lines are joined by CRLF with none after the last, and `more` counts the paths left out.
TEST(ListPaths, AtMostSoManyAndHowManyMore)
{
    const std::vector<std::wstring> paths = {L"C:\\1", L"C:\\2", L"C:\\3"};
    const PathListText all = ListPaths(paths, 5, 80);
    EXPECT_EQ(all.lines, L"C:\\1\r\nC:\\2\r\nC:\\3");
    EXPECT_EQ(all.more, 0u);
    const PathListText some = ListPaths(paths, 2, 80);
    EXPECT_EQ(some.lines, L"C:\\1\r\nC:\\2");
    EXPECT_EQ(some.more, 1u);
}

}  // namespace
