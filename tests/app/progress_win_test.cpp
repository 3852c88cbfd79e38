// The outgoing batch's display on real controls, with a clock the test moves.
#include <gtest/gtest.h>

#include "tests/app/window_test_support.h"
#include <commctrl.h>

#include "app/ansi_text.h"
#include "app/progress.h"
#include "app/texts.h"

namespace {

// SetUp points g_progressClock at FakeClock, so every speed reading of the display uses the
// nanoseconds the test puts here.
int64_t g_fakeNow = 0;
int64_t FakeClock() { return g_fakeNow; }

constexpr int64_t MS = 1000000;
constexpr uint64_t MIB = 1048576;

// GetWindowTextW keeps at most 127 characters plus the terminator in this buffer.
std::wstring WideTextOf(HWND control)
{
    wchar_t text[128] = {};
    GetWindowTextW(control, text, 128);
    return text;
}

class OutgoingDisplay : public ::testing::Test {
protected:
    // Each test gets a new main window and the fake clock from 1000 ms on. TearDown puts
    // SteadyClockNs back, so later tests run on the real clock.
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
    // These read what the controls show, not any state the display code keeps.
    static int BarPosition() { return static_cast<int>(SendMessageA(g_hProgress, PBM_GETPOS, 0, 0)); }
    static std::wstring Speed() { return WideTextOf(g_hStaticSpeed); }
    static std::wstring Bytes() { return WideTextOf(g_hStaticBytes); }
    static std::wstring Button() { return WideTextOf(g_hBtnSend); }
};

TEST_F(OutgoingDisplay, StartShowsZeroOfTheTotalConnectingAndCancel)
{
    ShowOutgoingStart(3 * MIB);
    // With FALSE, PBM_GETRANGE returns the upper limit; 1000 makes the bar's position thousandths
    // of the batch.
    EXPECT_EQ(SendMessageA(g_hProgress, PBM_GETRANGE, FALSE, 0), 1000);
    EXPECT_EQ(BarPosition(), 0);
    EXPECT_EQ(Bytes(), WideFromCp936("0 \xd7\xd6\xbd\xda / 3.00 MB"));
    EXPECT_EQ(Speed(), WideFromCp936(TXT_SEND_CONNECTING));
    EXPECT_EQ(Button(), WideFromCp936(TXT_BTN_CANCEL));
    EXPECT_TRUE(IsWindowEnabled(g_hBtnSend));
}

TEST_F(OutgoingDisplay, ProgressMovesBarBytesAndSpeedWhileDataMoves)
{
    ShowOutgoingStart(100 * MIB);
    ShowOutgoingState(OutgoingState::Sending);
    g_fakeNow += 2000 * MS;
    ShowOutgoingProgress(3 * MIB);
    // 3 MIB of 100 MIB is 30 thousandths. 1.50 MB/s is 3 MIB over the 2000 ms since Sending was
    // shown.
    EXPECT_EQ(BarPosition(), 30);
    EXPECT_EQ(Bytes(), L"3.00 MB / 100 MB");
    EXPECT_EQ(Speed(), WideFromCp936("\xcb\xd9\xb6\xc8: 1.50 MB/s"));
    // Within half a second only the bar and the bytes move.
    g_fakeNow += 400 * MS;
    // This reading comes 400 ms after the last counted one, under the 500 ms a reading needs. So
    // only the bar (500) and the bytes move, and the speed keeps 1.50.
    ShowOutgoingProgress(50 * MIB);
    EXPECT_EQ(BarPosition(), 500);
    EXPECT_EQ(Bytes(), L"50.0 MB / 100 MB");
    EXPECT_EQ(Speed(), WideFromCp936("\xcb\xd9\xb6\xc8: 1.50 MB/s"));
}

TEST_F(OutgoingDisplay, WaitingTextsTakeThePlaceOfTheSpeed)
{
    ShowOutgoingStart(100 * MIB);
    ShowOutgoingState(OutgoingState::Sending);
    g_fakeNow += 1000 * MS;
    ShowOutgoingProgress(10 * MIB);
    ShowOutgoingState(OutgoingState::WaitingForAnswer);
    EXPECT_EQ(Speed(), WideFromCp936(TXT_SEND_WAITING_ANSWER));
    // A reading that comes meanwhile does not put a speed over it.
    g_fakeNow += 1000 * MS;
    // A reading while waiting leaves the waiting text in place.
    ShowOutgoingProgress(10 * MIB);
    EXPECT_EQ(Speed(), WideFromCp936(TXT_SEND_WAITING_ANSWER));
    // Data moves again: the speed counts from then, not across the wait.
    g_fakeNow += 60000 * MS;
    ShowOutgoingState(OutgoingState::Sending);
    g_fakeNow += 1000 * MS;
    ShowOutgoingProgress(12 * MIB);
    // 2.00 is the 2 MIB moved since the last shown 10 MIB, over the 1 s after Sending was shown
    // again. The 60 s wait adds nothing to the interval.
    EXPECT_EQ(Speed(), WideFromCp936("\xcb\xd9\xb6\xc8: 2.00 MB/s"));
    ShowOutgoingState(OutgoingState::WaitingForReply);
    EXPECT_EQ(Speed(), WideFromCp936(TXT_SEND_WAITING_REPLY));
}

TEST_F(OutgoingDisplay, EndPutsTheButtonBackAndTheBarWhereTheBatchGot)
{
    ShowOutgoingStart(100);
    // Stopping disables the button until ShowOutgoingEnd enables it again.
    ShowOutgoingStopping();
    EXPECT_FALSE(IsWindowEnabled(g_hBtnSend));
    SendOutcome stopped;
    stopped.end = SendEnd::UserStopped;
    stopped.barPosition = 420;
    // A user stop leaves the bar at the outcome's barPosition, here 420, and resets the speed text
    // and the button.
    ShowOutgoingEnd(stopped);
    EXPECT_EQ(BarPosition(), 420);
    EXPECT_EQ(Speed(), WideFromCp936(TXT_SPEED_IDLE));
    EXPECT_EQ(Button(), WideFromCp936(TXT_BTN_SEND));
    EXPECT_TRUE(IsWindowEnabled(g_hBtnSend));

    ShowOutgoingStart(100);
    SendOutcome stored;
    stored.end = SendEnd::Stored;
    // A Stored end ignores barPosition and fills the bar to 1000, and the byte label shows the
    // total as done.
    ShowOutgoingEnd(stored);
    EXPECT_EQ(BarPosition(), 1000);
    EXPECT_EQ(Bytes(), WideFromCp936("100 \xd7\xd6\xbd\xda / 100 \xd7\xd6\xbd\xda"));
}

}  // namespace
