// How a batch's end travels to the window thread and what the box then says.
#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"
#include "app/transfer_result.h"

namespace {

TransferResult Result(TransferSide side, TransferEnd end, uint32_t inBatch = 0, uint32_t arrived = 0,
                      uint32_t renumbered = 0, int bar = 0)
{
    TransferResult r;
    r.side = side;
    r.end = end;
    r.filesInBatch = inBatch;
    r.filesArrived = arrived;
    r.filesRenumbered = renumbered;
    r.barPosition = bar;
    return r;
}

TEST(TransferResult, PackedIntoTwoMessageWordsAndBackWhole)
{
    const TransferResult cases[] = {
        Result(TransferSide::Sending, TransferEnd::Complete, 1, 0, 0, 1000),
        Result(TransferSide::Sending, TransferEnd::ConnectionBroken, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu, 999),
        Result(TransferSide::Sending, TransferEnd::Refused, 7, 3, 2, 0),
        Result(TransferSide::Sending, TransferEnd::NoConfirmation, 10000, 0, 0, 1000),
    };
    for (const TransferResult& c : cases) {
        uint64_t wParam = 0, lParam = 0;
        PackTransferResult(c, wParam, lParam);
        const TransferResult back = UnpackTransferResult(wParam, lParam);
        EXPECT_EQ(back.side, c.side);
        EXPECT_EQ(back.end, c.end);
        EXPECT_EQ(back.filesInBatch, c.filesInBatch);
        EXPECT_EQ(back.filesArrived, c.filesArrived);
        EXPECT_EQ(back.filesRenumbered, c.filesRenumbered);
        EXPECT_EQ(back.barPosition, c.barPosition);
    }
}

TEST(TransferResult, EmptyMessageWordsReadAsACompleteBatch)
{
    EXPECT_EQ(UnpackTransferResult(0, 0).end, TransferEnd::Complete);
}

TEST(CompletionBox, CompleteOnlyWhenEveryFileArrived)
{
    const CompletionBox box = CompletionBoxFor(Result(TransferSide::Sending, TransferEnd::Complete, 3, 3));
    EXPECT_STREQ(box.title, TXT_NOTICE_TITLE);
    EXPECT_EQ(box.text, TXT_TRANSFER_COMPLETE);
    for (TransferEnd end : {TransferEnd::Refused, TransferEnd::ConnectionBroken, TransferEnd::NoConfirmation}) {
        const CompletionBox failed = CompletionBoxFor(Result(TransferSide::Sending, end, 3, 1));
        EXPECT_STREQ(failed.title, TXT_ERROR_TITLE_CN);
        EXPECT_EQ(failed.text.find(TXT_TRANSFER_COMPLETE), std::string::npos);
    }
}

TEST(CompletionBox, SenderSaysWhyNothingWasDelivered)
{
    EXPECT_EQ(CompletionBoxFor(Result(TransferSide::Sending, TransferEnd::Refused)).text, TXT_SEND_REFUSED);
    EXPECT_EQ(CompletionBoxFor(Result(TransferSide::Sending, TransferEnd::ConnectionBroken)).text,
              TXT_SEND_CONNECTION_BROKEN);
    // 文件未送达：接收方在 30 秒内没有确认收到全部文件。
    EXPECT_EQ(CompletionBoxFor(Result(TransferSide::Sending, TransferEnd::NoConfirmation)).text,
              "\xce\xc4\xbc\xfe\xce\xb4\xcb\xcd\xb4\xef\xa3\xba\xbd\xd3\xca\xd5\xb7\xbd\xd4\xda 30 \xc3\xeb\xc4\xda\xc3\xbb"
              "\xd3\xd0\xc8\xb7\xc8\xcf\xca\xd5\xb5\xbd\xc8\xab\xb2\xbf\xce\xc4\xbc\xfe\xa1\xa3");
}

// ---------------------------------------------------------------- receiving

ReceiveOutcome Outcome(ReceiveEnd end, uint32_t inBatch, uint32_t stored, uint32_t renumbered = 0,
                       NameProblem problem = NameProblem::None)
{
    ReceiveOutcome outcome;
    outcome.end = end;
    outcome.filesInBatch = inBatch;
    outcome.filesStored = stored;
    outcome.filesRenumbered = renumbered;
    outcome.nameProblem = problem;
    return outcome;
}

const std::string NAME(1, NAME_MARK);
// 未收完的文件已删除，原有的同名文件保持不变。
const std::string KEPT =
    "\xce\xb4\xca\xd5\xcd\xea\xb5\xc4\xce\xc4\xbc\xfe\xd2\xd1\xc9\xbe\xb3\xfd\xa3\xac\xd4\xad\xd3\xd0\xb5\xc4\xcd\xac"
    "\xc3\xfb\xce\xc4\xbc\xfe\xb1\xa3\xb3\xd6\xb2\xbb\xb1\xe4\xa1\xa3";
// 本批 3 个文件中有 1 个完整收到。
const std::string ONE_OF_THREE =
    "\xb1\xbe\xc5\xfa 3 \xb8\xf6\xce\xc4\xbc\xfe\xd6\xd0\xd3\xd0 1 \xb8\xf6\xcd\xea\xd5\xfb\xca\xd5\xb5\xbd\xa1\xa3";
// 文件传输未完成：
const std::string INCOMPLETE = "\xce\xc4\xbc\xfe\xb4\xab\xca\xe4\xce\xb4\xcd\xea\xb3\xc9\xa3\xba";

TEST(ReceiveBox, StoredBatchIsCompleteAndMentionsRenumberedFiles)
{
    const ReceiveBox box = ReceiveBoxFor(Outcome(ReceiveEnd::Stored, 4, 4));
    EXPECT_STREQ(box.title, TXT_NOTICE_TITLE);
    EXPECT_EQ(box.text, TXT_TRANSFER_COMPLETE);
    EXPECT_FALSE(box.fault);
    // 其中 2 个文件与本批中前面的文件同名，已在名称后加编号（如 (2)）另存。
    const std::string renumbered =
        "\xc6\xe4\xd6\xd0 2 \xb8\xf6\xce\xc4\xbc\xfe\xd3\xeb\xb1\xbe\xc5\xfa\xd6\xd0\xc7\xb0\xc3\xe6\xb5\xc4\xce\xc4\xbc"
        "\xfe\xcd\xac\xc3\xfb\xa3\xac\xd2\xd1\xd4\xda\xc3\xfb\xb3\xc6\xba\xf3\xbc\xd3\xb1\xe0\xba\xc5\xa3\xa8\xc8\xe7 (2)"
        "\xa3\xa9\xc1\xed\xb4\xe6\xa1\xa3";
    EXPECT_EQ(ReceiveBoxFor(Outcome(ReceiveEnd::Stored, 4, 4, 2)).text,
              std::string(TXT_TRANSFER_COMPLETE) + "\r\n" + renumbered);
}

TEST(ReceiveBox, AStopByEitherUserIsANoticeThatNamesTheFileItStoppedAt)
{
    // 你在第 2 个文件（NAME）处停止了接收。
    const std::string youStopped = "\xc4\xe3\xd4\xda\xb5\xda 2 \xb8\xf6\xce\xc4\xbc\xfe\xa3\xa8" + NAME +
                                   "\xa3\xa9\xb4\xa6\xcd\xa3\xd6\xb9\xc1\xcb\xbd\xd3\xca\xd5\xa1\xa3";
    const ReceiveBox cancelled = ReceiveBoxFor(Outcome(ReceiveEnd::ReceiverCancelled, 3, 1));
    EXPECT_STREQ(cancelled.title, TXT_NOTICE_TITLE);
    EXPECT_FALSE(cancelled.fault);
    EXPECT_EQ(cancelled.text, youStopped + "\r\n" + ONE_OF_THREE + "\r\n" + KEPT);

    // 发送方在第 2 个文件（NAME）处停止了这批文件。
    const std::string senderStopped = "\xb7\xa2\xcb\xcd\xb7\xbd\xd4\xda\xb5\xda 2 \xb8\xf6\xce\xc4\xbc\xfe\xa3\xa8" + NAME +
                                      "\xa3\xa9\xb4\xa6\xcd\xa3\xd6\xb9\xc1\xcb\xd5\xe2\xc5\xfa\xce\xc4\xbc\xfe\xa1\xa3";
    const ReceiveBox stopped = ReceiveBoxFor(Outcome(ReceiveEnd::SenderStopped, 3, 1));
    EXPECT_STREQ(stopped.title, TXT_NOTICE_TITLE);
    EXPECT_FALSE(stopped.fault);
    EXPECT_EQ(stopped.text, senderStopped + "\r\n" + ONE_OF_THREE + "\r\n" + KEPT);
}

TEST(ReceiveBox, FaultsCountTheFilesAndGiveTheCauseWithTheName)
{
    // 原因：接收第 2 个文件（NAME）时连接中断。
    const std::string broken = "\xd4\xad\xd2\xf2\xa3\xba\xbd\xd3\xca\xd5\xb5\xda 2 \xb8\xf6\xce\xc4\xbc\xfe\xa3\xa8" + NAME +
                               "\xa3\xa9\xca\xb1\xc1\xac\xbd\xd3\xd6\xd0\xb6\xcf\xa1\xa3";
    const ReceiveBox box = ReceiveBoxFor(Outcome(ReceiveEnd::ConnectionBroken, 3, 1));
    EXPECT_STREQ(box.title, TXT_ERROR_TITLE_CN);
    EXPECT_TRUE(box.fault);
    EXPECT_EQ(box.text, INCOMPLETE + ONE_OF_THREE + "\r\n" + broken + "\r\n" + KEPT);

    struct Cause {
        ReceiveEnd end;
        std::string line;
        bool existingKept;
    } causes[] = {
        {ReceiveEnd::SenderSilent, [] {
             char line[256];
             snprintf(line, sizeof line, TXT_RECEIVE_SILENT_FORMAT, 2u, NAME.c_str(), 30u);
             return std::string(line);
         }(), true},
        {ReceiveEnd::WriteFailed, [] {
             char line[256];
             snprintf(line, sizeof line, TXT_RECEIVE_WRITE_FAILED_FORMAT, 2u, NAME.c_str());
             return std::string(line);
         }(), true},
    };
    for (const Cause& c : causes) {
        const std::string text = ReceiveBoxFor(Outcome(c.end, 3, 1)).text;
        EXPECT_EQ(text, INCOMPLETE + ONE_OF_THREE + "\r\n" + c.line + "\r\n" + KEPT);
    }
}

TEST(ReceiveBox, AnUnstorableNameSaysWhyAndNothingOfItWasWritten)
{
    const struct {
        NameProblem problem;
        const char* why;
    } problems[] = {
        {NameProblem::NoName, TXT_NAME_PROBLEM_NO_NAME},
        {NameProblem::DeviceName, TXT_NAME_PROBLEM_DEVICE},
        {NameProblem::TrailingDotOrSpace, TXT_NAME_PROBLEM_TRAILING},
        {NameProblem::ForbiddenCharacter, TXT_NAME_PROBLEM_FORBIDDEN},
        {NameProblem::TooLong, TXT_NAME_PROBLEM_TOO_LONG},
    };
    for (const auto& p : problems) {
        char line[512];
        snprintf(line, sizeof line, TXT_RECEIVE_NAME_UNSTORABLE_FORMAT, 2u, NAME.c_str(), p.why);
        const ReceiveBox box = ReceiveBoxFor(Outcome(ReceiveEnd::NameUnstorable, 3, 1, 0, p.problem));
        EXPECT_TRUE(box.fault);
        EXPECT_EQ(box.text, INCOMPLETE + ONE_OF_THREE + "\r\n" + line);
    }
    // No name to show for bytes that spell none.
    char line[512];
    snprintf(line, sizeof line, TXT_RECEIVE_NAME_UNDECODABLE_FORMAT, 2u);
    const ReceiveBox box = ReceiveBoxFor(Outcome(ReceiveEnd::NameUnstorable, 3, 1, 0, NameProblem::Undecodable));
    EXPECT_EQ(box.text, INCOMPLETE + ONE_OF_THREE + "\r\n" + line);
    EXPECT_EQ(box.text.find(NAME_MARK), std::string::npos);
}

}  // namespace
