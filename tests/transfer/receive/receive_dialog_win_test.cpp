// The request window with real windows: how each way of answering ends up in
// g_acceptResult, the accept event and the progress counters, and how its own
// loop hands on a quit message.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/app/window_test_support.h"
#include "transfer/receive_dialog.h"

namespace {

using Step = std::function<void(HWND request)>;

// Steps run one per timer tick from inside the request window's own loop.
std::vector<Step> g_steps;
size_t g_nextStep = 0;
bool g_mainDisabledWhileOpen = false;

HWND FindRequestWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            char name[32] = {};
            GetClassNameA(w, name, sizeof name);
            if (lstrcmpiA(name, "Static") == 0 && GetWindow(w, GW_OWNER) == g_hMainWnd) {
                *reinterpret_cast<HWND*>(out) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void CALLBACK RunNextStep(HWND, UINT, UINT_PTR timer, DWORD)
{
    const HWND request = FindRequestWindow();
    if (request == nullptr || g_nextStep >= g_steps.size()) {
        KillTimer(nullptr, timer);
        return;
    }
    g_mainDisabledWhileOpen = !IsWindowEnabled(g_hMainWnd);
    g_steps[g_nextStep++](request);
}

// Shows the request window and applies `steps` to it from within its loop.
void ShowRequestWith(std::vector<Step> steps)
{
    g_steps = std::move(steps);
    g_nextStep = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, RunNextStep);
    ShowReceiveDialog("192.168.1.20", g_acceptFileNames, g_acceptFileSizes);
    KillTimer(nullptr, timer);
}

Step Post(UINT msg, WPARAM wParam, LPARAM lParam = 0)
{
    return [=](HWND request) { PostMessageA(request, msg, wParam, lParam); };
}

bool EventIsSet() { return WaitForSingleObject(g_hAcceptEvent, 0) == WAIT_OBJECT_0; }

class RequestWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(CreateTestMainWindow(), nullptr);
        g_hAcceptEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        g_acceptResult = -1;
        g_acceptFileNames = {"a.txt", "sub/b.bin"};
        g_acceptFileSizes = {3, 4};
        g_totalBytes = 99;  // left over from an earlier batch
        g_sentBytes = 55;
    }
    void TearDown() override
    {
        DestroyTestMainWindow();
        CloseHandle(g_hAcceptEvent);
        g_hAcceptEvent = nullptr;
    }
};

struct AnswerCase {
    const char* how;
    UINT msg;
    WPARAM wParam;
    int result;
};

const AnswerCase kAnswers[] = {
    {"Yes button", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 1},
    {"Yes with another notification code", WM_COMMAND, MAKEWPARAM(IDOK, 5), 1},
    {"Enter", WM_KEYDOWN, VK_RETURN, 1},
    {"No button", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0},
    {"Escape", WM_KEYDOWN, VK_ESCAPE, 0},
    {"WM_CLOSE", WM_CLOSE, 0, 0},
    {"close box / Alt+F4", WM_SYSCOMMAND, SC_CLOSE, 0},
};

TEST_F(RequestWindow, EveryWayOfAnsweringRecordsItReleasesTheWorkerAndCloses)
{
    for (const AnswerCase& c : kAnswers) {
        SCOPED_TRACE(c.how);
        ResetEvent(g_hAcceptEvent);
        g_acceptResult = -1;
        g_totalBytes = 99;
        g_sentBytes = 55;
        g_mainDisabledWhileOpen = false;

        ShowRequestWith({Post(c.msg, c.wParam)});

        EXPECT_EQ(g_acceptResult, c.result);
        EXPECT_TRUE(EventIsSet());
        EXPECT_EQ(FindRequestWindow(), nullptr);
        EXPECT_TRUE(g_mainDisabledWhileOpen);
        EXPECT_TRUE(IsWindowEnabled(g_hMainWnd));
        if (c.result == 1) {
            // Reset before the worker runs: the offered total, nothing moved yet.
            EXPECT_EQ(g_totalBytes, 7u);
            EXPECT_EQ(g_sentBytes, 0u);
        } else {
            EXPECT_EQ(g_totalBytes, 99u);
            EXPECT_EQ(g_sentBytes, 55u);
        }
    }
}

TEST_F(RequestWindow, OtherCommandsLeaveTheRequestOpen)
{
    bool stillOpen = false;
    ShowRequestWith({Post(WM_COMMAND, MAKEWPARAM(1001, 0)), Post(WM_COMMAND, MAKEWPARAM(3, BN_CLICKED)),
                     [&](HWND request) {
                         stillOpen = IsWindow(request) && !EventIsSet() && g_acceptResult == -1;
                         PostMessageA(request, WM_COMMAND, IDCANCEL, 0);
                     }});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(g_acceptResult, 0);
}

TEST_F(RequestWindow, EmptyOfferCanBeAccepted)
{
    g_acceptFileNames.clear();
    g_acceptFileSizes.clear();
    LRESULT entries = -1;
    ShowRequestWith({[&](HWND request) {
        entries = SendMessageA(GetDlgItem(request, 1001), LB_GETCOUNT, 0, 0);
        PostMessageA(request, WM_COMMAND, IDOK, 0);
    }});
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(g_acceptResult, 1);
    EXPECT_EQ(g_totalBytes, 0u);
}

TEST_F(RequestWindow, QuitTakenByItsLoopIsPassedOnToTheMainLoop)
{
    ShowRequestWith({[](HWND) { PostQuitMessage(7); }});
    MSG msg = {};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(EventIsSet());  // no answer was given
    EXPECT_TRUE(IsWindowEnabled(g_hMainWnd));
}

TEST_F(RequestWindow, DestroyingTheMainWindowEndsTheLoopAndLeavesTheQuitForTheMainLoop)
{
    ShowRequestWith({[](HWND) { DestroyWindow(g_hMainWnd); }});
    MSG msg = {};
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_FALSE(EventIsSet());  // the worker is released by shutdown instead
    EXPECT_EQ(g_acceptResult, -1);
}

}  // namespace
