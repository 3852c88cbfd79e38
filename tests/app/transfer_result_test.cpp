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
        Result(TransferSide::Receiving, TransferEnd::NameUnstorable, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu, 999),
        Result(TransferSide::Receiving, TransferEnd::WriteFailed, 7, 3, 2, 0),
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
    for (TransferSide side : {TransferSide::Sending, TransferSide::Receiving}) {
        const CompletionBox box = CompletionBoxFor(Result(side, TransferEnd::Complete, 3, 3));
        EXPECT_STREQ(box.title, TXT_NOTICE_TITLE);
        EXPECT_EQ(box.text, TXT_TRANSFER_COMPLETE);
    }
    for (TransferEnd end : {TransferEnd::Refused, TransferEnd::ConnectionBroken, TransferEnd::NoConfirmation,
                            TransferEnd::SenderSilent, TransferEnd::WriteFailed, TransferEnd::NameUnstorable}) {
        for (TransferSide side : {TransferSide::Sending, TransferSide::Receiving}) {
            const CompletionBox box = CompletionBoxFor(Result(side, end, 3, 1));
            EXPECT_STREQ(box.title, TXT_ERROR_TITLE_CN);
            EXPECT_EQ(box.text.find(TXT_TRANSFER_COMPLETE), std::string::npos);
        }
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

TEST(CompletionBox, ReceiverCountsTheFilesThatArrivedAndNamesTheOneItStoppedAt)
{
    // 文件传输未完成：本批 3 个文件中有 1 个完整收到。 / 原因：接收第 2 个文件时连接中断。 / 未收完的文件已删除，原有的同名文件保持不变。
    const std::string counted =
        "\xce\xc4\xbc\xfe\xb4\xab\xca\xe4\xce\xb4\xcd\xea\xb3\xc9\xa3\xba\xb1\xbe\xc5\xfa 3 \xb8\xf6\xce\xc4\xbc\xfe\xd6"
        "\xd0\xd3\xd0 1 \xb8\xf6\xcd\xea\xd5\xfb\xca\xd5\xb5\xbd\xa1\xa3";
    const std::string brokenAtSecond =
        "\xd4\xad\xd2\xf2\xa3\xba\xbd\xd3\xca\xd5\xb5\xda 2 \xb8\xf6\xce\xc4\xbc\xfe\xca\xb1\xc1\xac\xbd\xd3\xd6\xd0\xb6"
        "\xcf\xa1\xa3";
    EXPECT_EQ(CompletionBoxFor(Result(TransferSide::Receiving, TransferEnd::ConnectionBroken, 3, 1)).text,
              counted + "\r\n" + brokenAtSecond + "\r\n" + TXT_RECEIVE_EXISTING_KEPT);

    struct Cause {
        TransferEnd end;
        const char* format;
        bool existingKept;
    } causes[] = {
        {TransferEnd::SenderSilent, TXT_RECEIVE_SILENT_FORMAT, true},
        {TransferEnd::WriteFailed, TXT_RECEIVE_WRITE_FAILED_FORMAT, true},
        {TransferEnd::NameUnstorable, TXT_RECEIVE_NAME_UNSTORABLE_FORMAT, false},
    };
    for (const Cause& c : causes) {
        const std::string text = CompletionBoxFor(Result(TransferSide::Receiving, c.end, 3, 1)).text;
        char line[256];
        snprintf(line, sizeof line, c.format, 2u, 30u);
        EXPECT_EQ(text.rfind(counted, 0), 0u);
        EXPECT_NE(text.find(line), std::string::npos);
        EXPECT_EQ(text.find(TXT_RECEIVE_EXISTING_KEPT) != std::string::npos, c.existingKept);
    }
}

TEST(CompletionBox, RenumberedFilesAreMentioned)
{
    // 其中 2 个文件与本批中前面的文件同名，已在名称后加编号（如 (2)）另存。
    const std::string renumbered =
        "\xc6\xe4\xd6\xd0 2 \xb8\xf6\xce\xc4\xbc\xfe\xd3\xeb\xb1\xbe\xc5\xfa\xd6\xd0\xc7\xb0\xc3\xe6\xb5\xc4\xce\xc4\xbc"
        "\xfe\xcd\xac\xc3\xfb\xa3\xac\xd2\xd1\xd4\xda\xc3\xfb\xb3\xc6\xba\xf3\xbc\xd3\xb1\xe0\xba\xc5\xa3\xa8\xc8\xe7 (2)"
        "\xa3\xa9\xc1\xed\xb4\xe6\xa1\xa3";
    const CompletionBox box = CompletionBoxFor(Result(TransferSide::Receiving, TransferEnd::Complete, 4, 4, 2));
    EXPECT_STREQ(box.title, TXT_NOTICE_TITLE);
    EXPECT_EQ(box.text, std::string(TXT_TRANSFER_COMPLETE) + "\r\n" + renumbered);
}

}  // namespace
