// The main window built in this process by the program's window procedure.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "app/file_list.h"
#include "app/texts.h"
#include "resources/resource.h"
#include "tests/app/window_test_support.h"

namespace {

// Each test gets a fresh window; TearDown also removes the quit message destruction posts, so it
// cannot end a later test's loop.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(CreateTestMainWindow(), nullptr); }
    void TearDown() override { DestroyTestMainWindow(); }
};

TEST_F(MainWindow, CreationSetsTheProgramIconAsSmallAndBig)
{
    // Compares handles, so it holds only if the window set the handle LoadIconA gives for the same
    // resource.
    const HICON expected = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAINICON));
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(g_hMainWnd, WM_GETICON, ICON_SMALL, 0)), expected);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(g_hMainWnd, WM_GETICON, ICON_BIG, 0)), expected);
}

TEST_F(MainWindow, CreationKeepsTheHandles)
{
    // Each global control handle must be the child carrying that id.
    EXPECT_EQ(GetDlgItem(g_hMainWnd, ID_LIST_FILES), g_hListFiles);
    EXPECT_EQ(GetDlgItem(g_hMainWnd, ID_COMBO_TARGET), g_hComboTarget);
    EXPECT_EQ(GetDlgItem(g_hMainWnd, ID_PROGRESS), g_hProgress);
    EXPECT_EQ(GetDlgItem(g_hMainWnd, ID_BTN_SEND), g_hBtnSend);
    char text[64] = {};
    GetWindowTextA(g_hStaticSpeed, text, sizeof text);
    EXPECT_STREQ(text, TXT_SPEED_IDLE);
    ASSERT_NE(g_hStaticBytes, nullptr);
    // The byte counter starts with no text at all.
    EXPECT_EQ(GetWindowTextLengthA(g_hStaticBytes), 0);
}

TEST_F(MainWindow, AddFileToListKeepsOrderAndDuplicatesAndEveryCharacter)
{
    AddFileToList(L"C:\\b.txt");
    AddFileToList(L"C:\\\ubcf4\uace0\uc11c.txt");  // Korean: no code page 936 spelling
    AddFileToList(L"C:\\b.txt");
    // Duplicates are kept: three adds give three rows.
    ASSERT_EQ(SendMessageW(g_hListFiles, LB_GETCOUNT, 0, 0), 3);
    const wchar_t* expected[] = {L"C:\\b.txt", L"C:\\\ubcf4\uace0\uc11c.txt", L"C:\\b.txt"};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[260] = {};
        // Reading with the wide message checks the Korean path arrives unconverted.
        SendMessageW(g_hListFiles, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, expected[i]);
    }
}

// Collects each row of the list box, top to bottom.
std::vector<std::wstring> ListBoxTexts()
{
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendMessageW(g_hListFiles, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH] = {};
        SendMessageW(g_hListFiles, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

TEST_F(MainWindow, DeleteKeyRemovesTheSelectedEntriesFromTheBoxAndFromWhatOtherThreadsRead)
{
    AddFilesToList({L"C:\\0", L"C:\\1", L"C:\\2", L"C:\\3", L"C:\\4"});
    // LB_SETSEL takes the row in lParam; rows 0, 2 and 4 end up selected.
    for (const int index : {0, 2, 4}) SendMessageW(g_hListFiles, LB_SETSEL, TRUE, index);
    SendMessageW(g_hListFiles, WM_KEYDOWN, VK_DELETE, 0);
    const std::vector<std::wstring> left = {L"C:\\1", L"C:\\3"};
    EXPECT_EQ(ListBoxTexts(), left);
    // Removing rows 0, 2 and 4 of five leaves 1 and 3, both in the box and in the copy other
    // threads read.
    EXPECT_EQ(FileListEntries(), left);
    EXPECT_EQ(FileListEntry(1), L"C:\\3");
    // A row past the end gives an empty string rather than failing.
    EXPECT_EQ(FileListEntry(2), L"");
    // Deleted rows leave no selection behind.
    EXPECT_TRUE(SelectedFileIndices().empty());

    // Nothing selected: Delete takes nothing.
    SendMessageW(g_hListFiles, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(FileListEntries(), left);
}

TEST_F(MainWindow, OtherThreadsReadTheListWithoutWaitingForTheWindowThread)
{
    AddFilesToList({L"C:\\a", L"C:\\b"});
    // This thread owns the window and pumps nothing while it waits: a reader
    // that asked the list box would wait as long.
    auto read = std::async(std::launch::async, [] { return FileListEntries(); });
    // Waits before pumping: a reader that needed the window thread would stall the full 5 seconds
    // and answered would be false. Pumping afterwards releases such a reader so get() cannot hang.
    const bool answered = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    PumpMessages();
    ASSERT_TRUE(answered);
    EXPECT_EQ(read.get(), (std::vector<std::wstring>{L"C:\\a", L"C:\\b"}));
}

TEST_F(MainWindow, AClosedWindowLeavesNothingListed)
{
    AddFileToList(L"C:\\a");
    // Destroying the window must also empty the copy other threads read.
    DestroyTestMainWindow();
    EXPECT_TRUE(FileListEntries().empty());
    // A new window, so TearDown has one to destroy.
    g_hMainWnd = CreateTestMainWindow();
}

TEST_F(MainWindow, SendWithoutATargetAsksForOne)
{
    // Started before the send, because SendMessageA runs the handler on this thread and the box
    // blocks it until the watcher presses OK.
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
    // Closing must post a quit message with exit code 0; taking it here keeps it from later tests.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    // Recreated so TearDown has a window to destroy.
    g_hMainWnd = CreateTestMainWindow();
}
}  // namespace
