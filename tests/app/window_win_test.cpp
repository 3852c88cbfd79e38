// The main window built in this process by the program's window procedure.
#include <gtest/gtest.h>

#include "app/file_list.h"
#include "app/texts.h"
#include "resources/resource.h"
#include "tests/app/window_test_support.h"

namespace {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(CreateTestMainWindow(), nullptr); }
    void TearDown() override { DestroyTestMainWindow(); }
};

TEST_F(MainWindow, CreationSetsTheProgramIconAsSmallAndBig)
{
    const HICON expected = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAINICON));
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(g_hMainWnd, WM_GETICON, ICON_SMALL, 0)), expected);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(g_hMainWnd, WM_GETICON, ICON_BIG, 0)), expected);
}

TEST_F(MainWindow, CreationKeepsTheFiveHandles)
{
    EXPECT_EQ(GetDlgItem(g_hMainWnd, ID_LIST_FILES), g_hListFiles);
    EXPECT_EQ(GetDlgItem(g_hMainWnd, ID_COMBO_TARGET), g_hComboTarget);
    EXPECT_EQ(GetDlgItem(g_hMainWnd, ID_PROGRESS), g_hProgress);
    EXPECT_EQ(GetDlgItem(g_hMainWnd, ID_BTN_SEND), g_hBtnSend);
    char text[64] = {};
    GetWindowTextA(g_hStaticSpeed, text, sizeof text);
    EXPECT_STREQ(text, TXT_SPEED_IDLE);
}

TEST_F(MainWindow, AddFileToListKeepsOrderAndDuplicates)
{
    AddFileToList("C:\\b.txt");
    AddFileToList("C:\\a.txt");
    AddFileToList("C:\\b.txt");
    ASSERT_EQ(SendMessageA(g_hListFiles, LB_GETCOUNT, 0, 0), 3);
    const char* expected[] = {"C:\\b.txt", "C:\\a.txt", "C:\\b.txt"};
    for (int i = 0; i < 3; ++i) {
        char text[260] = {};
        SendMessageA(g_hListFiles, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, expected[i]);
    }
}

TEST_F(MainWindow, SendIsIgnoredWhileAnOutgoingBatchRuns)
{
    g_bTransferring = true;
    SendMessageA(g_hMainWnd, WM_COMMAND, ID_BTN_SEND, 0);  // would show a box if it ran
    g_bTransferring = false;
    MessageBoxWatcher watcher(g_hMainWnd);
    SendMessageA(g_hMainWnd, WM_COMMAND, ID_BTN_SEND, 0);
    EXPECT_TRUE(watcher.seen());
    EXPECT_EQ(watcher.text(), TXT_CHOOSE_TARGET);
}

TEST_F(MainWindow, CloseDestroysWithoutAsking)
{
    const HWND window = g_hMainWnd;
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    g_hMainWnd = CreateTestMainWindow();
}
}  // namespace
