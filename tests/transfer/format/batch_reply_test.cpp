/*
 * Checks that BuildBatchReply makes a sixteen-byte reply that ParseBatchReply reads back equal. It
 * also checks that a reply one byte short, one byte long, or with a changed tag, version, kind,
 * cause or reserved zero byte parses to nothing.
 */
#include "transfer/batch_reply.h"

#include <gtest/gtest.h>

TEST(BatchReply, IsSixteenBytesThatParseBack)
{
    BatchReply stopped;
    stopped.kind = ReplyKind::Stopped;
    stopped.cause = StopCause::WriteFailed;
    stopped.fileIndex = 2;
    stopped.filesStored = 0x01020304;
    const std::string bytes = BuildBatchReply(stopped);
    EXPECT_EQ(bytes, std::string("FTRP\x01\x03\x03\x00\x00\x00\x00\x02\x01\x02\x03\x04", 16));
    EXPECT_EQ(ParseBatchReply(bytes.data(), bytes.size()), stopped);

    // Refused and Stored replies leave cause and fileIndex at their defaults and still round trip.
    for (const ReplyKind kind : {ReplyKind::Refused, ReplyKind::Stored}) {
        BatchReply reply;
        reply.kind = kind;
        reply.filesStored = 7;
        const std::string built = BuildBatchReply(reply);
        EXPECT_EQ(ParseBatchReply(built.data(), built.size()), reply);
    }
}

TEST(BatchReply, AnythingElseIsNoReply)
{
    const std::string good = BuildBatchReply(BatchReply{});
    // Copies the good reply with one byte at `at` replaced, so each case breaks exactly one field.
    auto changed = [&good](size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const std::string cases[] = {
        good.substr(0, 15),
        good + "x",
        changed(0, 'X'),   // tag
        changed(4, 2),     // version
        changed(5, 0),     // kind
        changed(5, 4),
        changed(6, 7),     // cause
        changed(7, 1),     // the zero byte
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(ParseBatchReply(bytes.data(), bytes.size()));
}
