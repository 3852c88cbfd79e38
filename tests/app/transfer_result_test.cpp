// How a batch's end travels to the window thread and what the box then says.
#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"
#include "app/transfer_result.h"

namespace {

// ---- The receiving side ----

ReceiveOutcome Received(ReceiveEnd end, uint32_t inBatch, uint32_t stored, uint32_t renumbered = 0,
                       NameProblem problem = NameProblem::None)
{
    // Only the fields the box reads are set. filesInBatch and filesStored give the count line,
    // filesRenumbered the extra line of a complete batch, and nameProblem the reason for an
    // unstorable name.
    ReceiveOutcome outcome;
    outcome.end = end;
    outcome.filesInBatch = inBatch;
    outcome.filesStored = stored;
    outcome.filesRenumbered = renumbered;
    outcome.nameProblem = problem;
    return outcome;
}

// A one-character string of NAME_MARK, which the box texts carry in place of the file's name;
// expected texts splice it in where the name belongs.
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
    // A stored batch is a notice, not a fault, with only the completion text when no file was
    // renumbered.
    const ReceiveBox box = ReceiveBoxFor(Received(ReceiveEnd::Stored, 4, 4));
    EXPECT_STREQ(box.title, TXT_NOTICE_TITLE);
    EXPECT_EQ(box.text, TXT_TRANSFER_COMPLETE);
    EXPECT_FALSE(box.fault);
    // 其中 2 个文件与本批中前面的文件同名，已在名称后加编号（如 (2)）另存。
    const std::string renumbered =
        "\xc6\xe4\xd6\xd0 2 \xb8\xf6\xce\xc4\xbc\xfe\xd3\xeb\xb1\xbe\xc5\xfa\xd6\xd0\xc7\xb0\xc3\xe6\xb5\xc4\xce\xc4\xbc"
        "\xfe\xcd\xac\xc3\xfb\xa3\xac\xd2\xd1\xd4\xda\xc3\xfb\xb3\xc6\xba\xf3\xbc\xd3\xb1\xe0\xba\xc5\xa3\xa8\xc8\xe7 (2)"
        "\xa3\xa9\xc1\xed\xb4\xe6\xa1\xa3";
    // With renumbered files a second line, joined by CRLF, gives their number, here 2.
    EXPECT_EQ(ReceiveBoxFor(Received(ReceiveEnd::Stored, 4, 4, 2)).text,
              std::string(TXT_TRANSFER_COMPLETE) + "\r\n" + renumbered);
}

TEST(ReceiveBox, AStopByEitherUserIsANoticeThatNamesTheFileItStoppedAt)
{
    // 你在第 2 个文件（NAME）处停止了接收。
    const std::string youStopped = "\xc4\xe3\xd4\xda\xb5\xda 2 \xb8\xf6\xce\xc4\xbc\xfe\xa3\xa8" + NAME +
                                   "\xa3\xa9\xb4\xa6\xcd\xa3\xd6\xb9\xc1\xcb\xbd\xd3\xca\xd5\xa1\xa3";
    // Three in the batch and one stored puts the stop at the second file: the file named is the
    // one after those stored.
    const ReceiveBox cancelled = ReceiveBoxFor(Received(ReceiveEnd::ReceiverCancelled, 3, 1));
    EXPECT_STREQ(cancelled.title, TXT_NOTICE_TITLE);
    EXPECT_FALSE(cancelled.fault);
    // A stop by either side has three lines: who stopped and where, the count line, then the line
    // saying the partial file was removed and the existing file kept.
    EXPECT_EQ(cancelled.text, youStopped + "\r\n" + ONE_OF_THREE + "\r\n" + KEPT);

    // 发送方在第 2 个文件（NAME）处停止了这批文件。
    const std::string senderStopped = "\xb7\xa2\xcb\xcd\xb7\xbd\xd4\xda\xb5\xda 2 \xb8\xf6\xce\xc4\xbc\xfe\xa3\xa8" + NAME +
                                      "\xa3\xa9\xb4\xa6\xcd\xa3\xd6\xb9\xc1\xcb\xd5\xe2\xc5\xfa\xce\xc4\xbc\xfe\xa1\xa3";
    const ReceiveBox stopped = ReceiveBoxFor(Received(ReceiveEnd::SenderStopped, 3, 1));
    EXPECT_STREQ(stopped.title, TXT_NOTICE_TITLE);
    EXPECT_FALSE(stopped.fault);
    EXPECT_EQ(stopped.text, senderStopped + "\r\n" + ONE_OF_THREE + "\r\n" + KEPT);
}

TEST(ReceiveBox, FaultsCountTheFilesAndGiveTheCauseWithTheName)
{
    // 原因：接收第 2 个文件（NAME）时连接中断。
    const std::string broken = "\xd4\xad\xd2\xf2\xa3\xba\xbd\xd3\xca\xd5\xb5\xda 2 \xb8\xf6\xce\xc4\xbc\xfe\xa3\xa8" + NAME +
                               "\xa3\xa9\xca\xb1\xc1\xac\xbd\xd3\xd6\xd0\xb6\xcf\xa1\xa3";
    const ReceiveBox box = ReceiveBoxFor(Received(ReceiveEnd::ConnectionBroken, 3, 1));
    EXPECT_STREQ(box.title, TXT_ERROR_TITLE_CN);
    EXPECT_TRUE(box.fault);
    // A fault is an error box. The incomplete heading runs straight into the count line with no
    // break, then come the cause with file number and name, and the kept line.
    EXPECT_EQ(box.text, INCOMPLETE + ONE_OF_THREE + "\r\n" + broken + "\r\n" + KEPT);

    // Each cause's expected line is built from the same format string the program uses, so only
    // the layout around it is under test.
    struct Cause {
        ReceiveEnd end;
        std::string line;
        bool existingKept;
    } causes[] = {
        {ReceiveEnd::SenderSilent, [] {
             char line[256];
             // File number 2, the name mark and the 30-second bound fill the silent-sender format.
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
        const std::string text = ReceiveBoxFor(Received(c.end, 3, 1)).text;
        // Both causes keep the same layout as a broken connection and end with the kept line.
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
    // Every named problem gives its own reason text in the same format, with the file number and
    // name mark.
    for (const auto& p : problems) {
        char line[512];
        snprintf(line, sizeof line, TXT_RECEIVE_NAME_UNSTORABLE_FORMAT, 2u, NAME.c_str(), p.why);
        const ReceiveBox box = ReceiveBoxFor(Received(ReceiveEnd::NameUnstorable, 3, 1, 0, p.problem));
        EXPECT_TRUE(box.fault);
        // Unlike the other faults, an unstorable name adds no kept line after the reason.
        EXPECT_EQ(box.text, INCOMPLETE + ONE_OF_THREE + "\r\n" + line);
    }
    // No name to show for bytes that spell none.
    char line[512];
    snprintf(line, sizeof line, TXT_RECEIVE_NAME_UNDECODABLE_FORMAT, 2u);
    const ReceiveBox box = ReceiveBoxFor(Received(ReceiveEnd::NameUnstorable, 3, 1, 0, NameProblem::Undecodable));
    EXPECT_EQ(box.text, INCOMPLETE + ONE_OF_THREE + "\r\n" + line);
    EXPECT_EQ(box.text.find(NAME_MARK), std::string::npos);
}

// ---- The sending side ----

SendOutcome Outcome(SendEnd end, uint32_t fileIndex = 0, uint8_t cause = 0, uint32_t stored = 0, int bar = 0)
{
    // Builds a send outcome. fileIndex also carries the code of a SetupFailed end, as the 10054
    // case shows.
    SendOutcome o;
    o.end = end;
    o.fileIndex = fileIndex;
    o.cause = cause;
    o.filesStored = stored;
    o.barPosition = bar;
    return o;
}

TEST(SendOutcome, PackedWithItsBatchIdIntoTwoMessageWordsAndBackWhole)
{
    // The cases reach the edges: an all-ones file index, a stored count just below it, cause 6,
    // and bar positions 999 and 1000.
    const SendOutcome cases[] = {
        Outcome(SendEnd::Stored, 0, 0, 0, 1000),
        Outcome(SendEnd::ReceiverStopped, 0xFFFFFFFFu, 6, 0xFFFFFFFEu, 999),
        Outcome(SendEnd::SetupFailed, 10054),
        Outcome(SendEnd::UserStopped, 3, 0, 0, 0),
    };
    // Ids 1 and all-ones check that the id survives whole at either end of its range.
    for (uint32_t id : {1u, 0xFFFFFFFFu}) {
        for (const SendOutcome& c : cases) {
            uint64_t wParam = 0, lParam = 0;
            // BatchIdOfMessage must find the id from wParam alone. Unpacking both words must give
            // an outcome equal to the one packed.
            PackSendOutcome(id, c, wParam, lParam);
            EXPECT_EQ(BatchIdOfMessage(wParam), id);
            EXPECT_EQ(UnpackSendOutcome(wParam, lParam), c);
        }
    }
}

// The text of a box, with "<name>" where the file's name goes.
std::string BoxText(const SendOutcome& outcome, uint32_t files = 3)
{
    // Joins the text around the name slot with a placeholder, so one string can be compared. When
    // namesFile is false nothing is inserted and before and after are joined directly.
    const SendOutcomeBox box = SendOutcomeBoxFor(outcome, files);
    return box.before + (box.namesFile ? "<name>" : "") + box.after;
}

TEST(SendOutcomeBox, CompleteOnlyWhenTheReceiverSaidSoOrClosedAfterEverything)
{
    // Only Stored and ClosedAfterAll count as complete; they get a notice with the completion text
    // alone.
    for (SendEnd end : {SendEnd::Stored, SendEnd::ClosedAfterAll}) {
        EXPECT_TRUE(SendOutcomeComplete(Outcome(end)));
        const SendOutcomeBox box = SendOutcomeBoxFor(Outcome(end), 3);
        EXPECT_STREQ(box.title, TXT_NOTICE_TITLE);
        EXPECT_FALSE(box.error);
        EXPECT_EQ(BoxText(Outcome(end)), TXT_TRANSFER_COMPLETE);
    }
    for (SendEnd end : {SendEnd::Refused, SendEnd::ProbablyRefused, SendEnd::ReceiverStopped, SendEnd::UserStopped,
                        SendEnd::FileChanged, SendEnd::FileUnreadable, SendEnd::ConnectionBroken,
                        SendEnd::ReceiverSilent, SendEnd::NoConfirmation, SendEnd::ConnectFailed,
                        SendEnd::SetupFailed, SendEnd::ClosedNoData}) {
        EXPECT_FALSE(SendOutcomeComplete(Outcome(end)));
        // Every other end is checked with file index 1 and cause 3, and none of its boxes may
        // contain the completion text.
        EXPECT_EQ(BoxText(Outcome(end, 1, 3)).find(TXT_TRANSFER_COMPLETE), std::string::npos);
    }
}

// fileIndex counts from 0: index 1 appears as file 2 in at2. With three files, index 3 is past the
// last file. There UserStopped and ConnectionBroken switch to their all-sent texts and name no
// file.
TEST(SendOutcomeBox, SaysWhatHappenedAndWhereWithTheFilesName)
{
    // Code page 936 bytes of the expected texts (UTF-8 in the comments).
    const std::string at2 = "\xb1\xbe\xc5\xfa\xce\xc4\xbc\xfe\xcd\xa3\xd4\xda\xb5\xda 2 \xb8\xf6\xce\xc4\xbc\xfe\xa1\xb0";  // 本批文件停在第 2 个文件“
    // ReceiverStopped picks its cause text from the cause byte. 1 gives a notice, while 3, 4 and
    // an unrecognised 99 give errors. With cause 3 and one file stored, a further line gives how
    // many files the receiver already kept.
    struct Case {
        SendOutcome outcome;
        const char* title;
        std::string text;
    } cases[] = {
        {Outcome(SendEnd::Refused), TXT_ERROR_TITLE_CN, TXT_SEND_REFUSED},
        {Outcome(SendEnd::ProbablyRefused), TXT_ERROR_TITLE_CN, TXT_SEND_PROBABLY_REFUSED},
        {Outcome(SendEnd::ClosedNoData), TXT_NOTICE_TITLE, TXT_SEND_EMPTY_BATCH_UNCONFIRMED},
        // The receiver's own stop is news (提示); a failure of its is an error.
        {Outcome(SendEnd::ReceiverStopped, 1, 1), TXT_NOTICE_TITLE,
         at2 + "<name>" + TXT_SEND_RECEIVER_STOPPED + TXT_SEND_CAUSE_CANCELLED},
        {Outcome(SendEnd::ReceiverStopped, 1, 3, 1), TXT_ERROR_TITLE_CN,
         at2 + "<name>" + TXT_SEND_RECEIVER_STOPPED + TXT_SEND_CAUSE_WRITE_FAILED +
             "\r\n\xb4\xcb\xc7\xb0\xb5\xc4 1 \xb8\xf6\xce\xc4\xbc\xfe\xd2\xd1\xb1\xa3\xb4\xe6\xd4\xda\xbd\xd3\xca\xd5\xb7\xbd\xa1\xa3"},  // 此前的 1 个文件已保存在接收方。
        {Outcome(SendEnd::ReceiverStopped, 1, 4), TXT_ERROR_TITLE_CN,
         at2 + "<name>" + TXT_SEND_RECEIVER_STOPPED + TXT_SEND_CAUSE_NAME_UNSTORABLE},
        {Outcome(SendEnd::ReceiverStopped, 1, 99), TXT_ERROR_TITLE_CN,
         at2 + "<name>" + TXT_SEND_RECEIVER_STOPPED + TXT_SEND_CAUSE_UNKNOWN},
        // This side's user stopped it: a notice, not an error.
        {Outcome(SendEnd::UserStopped, 1), TXT_NOTICE_TITLE, at2 + "<name>" + TXT_SEND_USER_STOPPED},
        {Outcome(SendEnd::UserStopped, 3), TXT_NOTICE_TITLE, TXT_SEND_USER_STOPPED_ALL_SENT},
        {Outcome(SendEnd::FileChanged, 1), TXT_ERROR_TITLE_CN, at2 + "<name>" + TXT_SEND_FILE_CHANGED},
        {Outcome(SendEnd::FileUnreadable, 1), TXT_ERROR_TITLE_CN, at2 + "<name>" + TXT_SEND_FILE_UNREADABLE},
        {Outcome(SendEnd::ConnectionBroken, 1), TXT_ERROR_TITLE_CN, at2 + "<name>" + TXT_SEND_BROKEN_AT},
        {Outcome(SendEnd::ConnectionBroken, 3), TXT_ERROR_TITLE_CN, TXT_SEND_BROKEN_AFTER_ALL},
        {Outcome(SendEnd::ConnectFailed), TXT_ERROR_TITLE_CN, TXT_CONNECT_FAILED},
    };
    // Each box is built for a batch of three files, so index 3 is the all-sent case.
    for (const Case& c : cases) {
        const SendOutcomeBox box = SendOutcomeBoxFor(c.outcome, 3);
        EXPECT_STREQ(box.title, c.title) << static_cast<int>(c.outcome.end);
        // The error flag must agree with the title: it is set exactly for the error-title cases.
        EXPECT_EQ(box.error, c.title == TXT_ERROR_TITLE_CN);
        EXPECT_EQ(BoxText(c.outcome), c.text) << static_cast<int>(c.outcome.end);
    }
    // 本批文件停在第 2 个文件“<name>”：该文件在发送过程中被修改，发送已停止，接收方不会保存它。
    EXPECT_EQ(BoxText(Outcome(SendEnd::FileChanged, 1)),
              at2 + "<name>\xa1\xb1\xa3\xba\xb8\xc3\xce\xc4\xbc\xfe\xd4\xda\xb7\xa2\xcb\xcd\xb9\xfd\xb3\xcc\xd6\xd0\xb1\xbb"
                    "\xd0\xde\xb8\xc4\xa3\xac\xb7\xa2\xcb\xcd\xd2\xd1\xcd\xa3\xd6\xb9\xa3\xac\xbd\xd3\xca\xd5\xb7\xbd\xb2\xbb"
                    "\xbb\xe1\xb1\xa3\xb4\xe6\xcb\xfc\xa1\xa3");
    // The bounds in the texts are the program's: 30 s.
    EXPECT_NE(BoxText(Outcome(SendEnd::ReceiverSilent, 1)).find(" 30 "), std::string::npos);
    // The texts carry the program's own bound: the 30 s wait appears both for a silent receiver
    // and for a missing confirmation.
    EXPECT_NE(BoxText(Outcome(SendEnd::NoConfirmation, 3)).find(" 30 "), std::string::npos);
    // For SetupFailed the number in fileIndex, here 10054, is quoted in the text as its code.
    EXPECT_NE(BoxText(Outcome(SendEnd::SetupFailed, 10054)).find(" 10054"), std::string::npos);
}

}  // namespace
