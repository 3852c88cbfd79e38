// The progress display on real controls, with a clock the test moves.
#include <gtest/gtest.h>

#include "tests/app/window_test_support.h"
#include <commctrl.h>

#include "app/progress.h"
#include "app/texts.h"

namespace {

int64_t g_fakeNow = 0;
int64_t FakeClock() { return g_fakeNow; }

constexpr int64_t MS = 1000000;
constexpr uint64_t MIB = 1048576;

class ProgressDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(CreateTestMainWindow(), nullptr);
        g_progressClock = FakeClock;
        g_fakeNow = 1000 * MS;
    }
    void TearDown() override
    {
        g_progressClock = SteadyClockNs;
        DestroyTestMainWindow();
    }
    static int BarPosition() { return static_cast<int>(SendMessageA(g_hProgress, PBM_GETPOS, 0, 0)); }
    // An outgoing batch of 100 bytes under way, `moved` of them moved,
    // with a speed shown.
    static void OutgoingBatchUnderWay(uint64_t moved)
    {
        BeginTransferProgress(100);
        g_fakeNow += 1000 * MS;
        UpdateProgress(100, moved);
        g_bTransferring = true;
        EnableWindow(g_hBtnSend, FALSE);
    }
    static std::string SpeedLabel()
    {
        char text[64] = {};
        GetWindowTextA(g_hStaticSpeed, text, sizeof text);
        return text;
    }
};

TEST_F(ProgressDisplay, BeginSetsRangeCountersAndBarButNotTheLabel)
{
    g_sentBytes = 77;
    BeginTransferProgress(3000);
    EXPECT_EQ(g_totalBytes.load(), 3000u);
    EXPECT_EQ(g_sentBytes.load(), 0u);
    EXPECT_EQ(SendMessageA(g_hProgress, PBM_GETRANGE, FALSE, 0), 1000);
    EXPECT_EQ(SendMessageA(g_hProgress, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(BarPosition(), 0);
    EXPECT_EQ(SpeedLabel(), TXT_SPEED_IDLE);
}

TEST_F(ProgressDisplay, ReadingsMoveBarAndLabel)
{
    BeginTransferProgress(3);
    UpdateProgress(3, 1);
    EXPECT_EQ(BarPosition(), 333);
    UpdateProgress(3, 3);
    EXPECT_EQ(BarPosition(), 1000);

    BeginTransferProgress(100 * MIB);
    g_fakeNow += 2000 * MS;
    UpdateProgress(100 * MIB, 3 * MIB);
    EXPECT_EQ(SpeedLabel(), "\xcb\xd9\xb6\xc8: 1.50 MB/s");
    // Within a millisecond only the bar moves.
    g_fakeNow += MS;
    UpdateProgress(100 * MIB, 50 * MIB);
    EXPECT_EQ(BarPosition(), 500);
    EXPECT_EQ(SpeedLabel(), "\xcb\xd9\xb6\xc8: 1.50 MB/s");
    // The sample stayed at the earlier reading: 47 MiB more over 1 s + 1 ms.
    g_fakeNow += 999 * MS;
    UpdateProgress(100 * MIB, 53 * MIB);
    EXPECT_EQ(SpeedLabel(), "\xcb\xd9\xb6\xc8: 50.00 MB/s");
}

TEST_F(ProgressDisplay, ZeroTotalChangesNothing)
{
    BeginTransferProgress(10);
    UpdateProgress(10, 5);
    g_fakeNow += 5000 * MS;
    UpdateProgress(0, 10);
    EXPECT_EQ(BarPosition(), 500);
    EXPECT_EQ(SpeedLabel(), TXT_SPEED_IDLE);
}

TEST_F(ProgressDisplay, SecondBatchStartsFromZeroBytes)
{
    BeginTransferProgress(10 * MIB);
    g_fakeNow += 1000 * MS;
    UpdateProgress(10 * MIB, 10 * MIB);
    BeginTransferProgress(10 * MIB);
    g_fakeNow += 1000 * MS;
    UpdateProgress(10 * MIB, 2 * MIB);
    EXPECT_EQ(SpeedLabel(), "\xcb\xd9\xb6\xc8: 2.00 MB/s");
}

TEST_F(ProgressDisplay, CompletionFillsBarResetsLabelEnablesSendAndTells)
{
    OutgoingBatchUnderWay(20);
    MessageBoxWatcher watcher(g_hMainWnd);
    OnTransferDone(0, 0);
    EXPECT_TRUE(watcher.seen());
    EXPECT_EQ(watcher.text(), TXT_TRANSFER_COMPLETE);
    EXPECT_EQ(watcher.title(), TXT_NOTICE_TITLE);
    EXPECT_FALSE(g_bTransferring);
    EXPECT_EQ(BarPosition(), 1000);
    EXPECT_EQ(SpeedLabel(), TXT_SPEED_IDLE);
    EXPECT_TRUE(IsWindowEnabled(g_hBtnSend));
}

TEST_F(ProgressDisplay, BatchThatDidNotArriveWholeLeavesTheBarWhereItGotAndSaysWhy)
{
    OutgoingBatchUnderWay(60);
    TransferResult result;
    result.side = TransferSide::Sending;
    result.end = TransferEnd::Refused;
    result.filesInBatch = 2;
    result.barPosition = 420;
    uint64_t wParam = 0, lParam = 0;
    PackTransferResult(result, wParam, lParam);
    MessageBoxWatcher watcher(g_hMainWnd);
    SendMessageA(g_hMainWnd, WM_TRANSFER_DONE, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    EXPECT_TRUE(watcher.seen());
    EXPECT_EQ(watcher.title(), TXT_ERROR_TITLE_CN);
    EXPECT_EQ(watcher.text(), TXT_SEND_REFUSED);
    EXPECT_EQ(BarPosition(), 420);
    EXPECT_EQ(SpeedLabel(), TXT_SPEED_IDLE);
    EXPECT_TRUE(IsWindowEnabled(g_hBtnSend));
    EXPECT_FALSE(g_bTransferring);
}

TEST_F(ProgressDisplay, MessagesReachTheDisplayThroughTheWindow)
{
    BeginTransferProgress(4);
    SendMessageA(g_hMainWnd, WM_TRANSFER_PROGRESS, 4, 1);
    EXPECT_EQ(BarPosition(), 250);
    MessageBoxWatcher watcher(g_hMainWnd);
    SendMessageA(g_hMainWnd, WM_TRANSFER_DONE, 0, 0);
    EXPECT_TRUE(watcher.seen());
    EXPECT_EQ(BarPosition(), 1000);
}
}  // namespace
