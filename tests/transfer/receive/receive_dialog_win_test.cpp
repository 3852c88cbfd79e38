// The request window with real windows: how each way of answering ends it,
// how a withdrawn offer closes it, what its list and its lines hold, and how
// its own loop hands on a quit message.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/ansi_text.h"
#include "tests/app/window_test_support.h"
#include "transfer/receive_dialog.h"

namespace {

using Step = std::function<void(HWND request)>;

// Steps run one per timer tick from inside the request window's own loop.
std::vector<Step> g_steps;
// Index of the next step to run; ShowRequestWith resets it for each showing.
size_t g_nextStep = 0;
// Set on every tick from whether the main window is disabled while the request window is open.
bool g_mainDisabledWhileOpen = false;

// The request window is taken to be this thread's window of class "Static" owned by the main
// window; the callback stops enumerating at the first match and returns null once the window has
// closed.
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

// A thread timer with no window is delivered by whatever loop is pumping, here the request
// window's own loop. Each tick runs one step, so anything a step posts is handled before the next
// step runs. The timer kills itself once the window is gone or the steps run out.
void CALLBACK RunNextStep(HWND, UINT, UINT_PTR timer, DWORD)
{
    const HWND request = FindRequestWindow();
    if (request == nullptr || g_nextStep >= g_steps.size()) {
        KillTimer(nullptr, timer);
        return;
    }
    // Read before the step runs, while the window is known to be open.
    g_mainDisabledWhileOpen = !IsWindowEnabled(g_hMainWnd);
    g_steps[g_nextStep++](request);
}

// Fills an Offer the way a received one would be filled. storedFrom is where the stored name
// starts inside the offered name: for the 40-character path whose stored name is "hosts", it is
// 35. Names that cannot be stored are counted, and sizes are summed with AddBytes.
std::shared_ptr<Offer> MakeOffer(uint32_t id, std::vector<std::pair<std::wstring, uint64_t>> files)
{
    auto offer = std::make_shared<Offer>();
    offer->id = id;
    offer->senderAddress = "192.168.1.20";
    for (const auto& announced : files) {
        OfferedFile file;
        file.offered = announced.first;
        const StoredName stored = StoredNameFor(announced.first);
        file.storedFrom = file.offered.size() - stored.name.size();
        file.problem = stored.problem;
        file.size = announced.second;
        if (file.problem != NameProblem::None) ++offer->unstorable;
        AddBytes(offer->total, file.size);
        offer->files.push_back(file);
    }
    return offer;
}

// Shows the request window and applies `steps` to it from within its loop.
RequestAnswer ShowRequestWith(const std::shared_ptr<const Offer>& offer, std::vector<Step> steps)
{
    g_steps = std::move(steps);
    g_nextStep = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, RunNextStep);
    const RequestAnswer answer = ShowRequestWindow(offer);
    KillTimer(nullptr, timer);
    return answer;
}

// Posting rather than sending puts the message through the request window's message loop, as a
// real key press or click would go.
Step Post(UINT msg, WPARAM wParam, LPARAM lParam = 0)
{
    return [=](HWND request) { PostMessageW(request, msg, wParam, lParam); };
}

// Text longer than 511 characters is cut short.
std::wstring ControlText(HWND control)
{
    wchar_t text[512] = {};
    GetWindowTextW(control, text, 512);
    return text;
}

// Each test gets a new main window, because the request window is owned by it and disables it
// while open.
class RequestWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(CreateTestMainWindow(), nullptr); }
    void TearDown() override { DestroyTestMainWindow(); }

    std::shared_ptr<Offer> offer_ = MakeOffer(7, {{L"a.txt", 3}, {L"sub/b.bin", 4}});
};

struct AnswerCase {
    const char* how;
    UINT msg;
    WPARAM wParam;
    RequestAnswer answer;
};

// IDOK with notification code 5 still accepts, so the code part is not checked; WM_CLOSE and
// SC_CLOSE both refuse.
const AnswerCase kAnswers[] = {
    {"Yes button", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), RequestAnswer::Accepted},
    {"Yes with another notification code", WM_COMMAND, MAKEWPARAM(IDOK, 5), RequestAnswer::Accepted},
    {"Enter", WM_KEYDOWN, VK_RETURN, RequestAnswer::Accepted},
    {"No button", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), RequestAnswer::Refused},
    {"Escape", WM_KEYDOWN, VK_ESCAPE, RequestAnswer::Refused},
    {"WM_CLOSE", WM_CLOSE, 0, RequestAnswer::Refused},
    {"close box / Alt+F4", WM_SYSCOMMAND, SC_CLOSE, RequestAnswer::Refused},
};

TEST_F(RequestWindow, EveryWayOfAnsweringEndsItWithThatAnswer)
{
    for (const AnswerCase& c : kAnswers) {
        SCOPED_TRACE(c.how);
        // Reset for each case, so that a true value proves the main window was disabled during
        // this showing.
        g_mainDisabledWhileOpen = false;
        EXPECT_EQ(ShowRequestWith(offer_, {Post(c.msg, c.wParam)}), c.answer);
        EXPECT_EQ(FindRequestWindow(), nullptr);
        EXPECT_TRUE(g_mainDisabledWhileOpen);
        // The main window must be enabled again once the answer is returned.
        EXPECT_TRUE(IsWindowEnabled(g_hMainWnd));
    }
}

TEST_F(RequestWindow, OtherCommandsLeaveTheRequestOpen)
{
    bool stillOpen = false;
    // A notification from the list and a click on control 3 are both ignored; the third step
    // checks that the window still stands and then cancels it.
    const RequestAnswer answer =
        ShowRequestWith(offer_, {Post(WM_COMMAND, MAKEWPARAM(ID_OFFER_LIST, 0)), Post(WM_COMMAND, MAKEWPARAM(3, BN_CLICKED)),
                                 [&](HWND request) {
                                     stillOpen = IsWindow(request) != FALSE;
                                     PostMessageW(request, WM_COMMAND, IDCANCEL, 0);
                                 }});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(answer, RequestAnswer::Refused);
}

TEST_F(RequestWindow, AWithdrawnOfferClosesItsWindowOnly)
{
    bool otherLeftOpen = false;
    const RequestAnswer answer = ShowRequestWith(offer_, {[&](HWND request) {
                                                              // Offer 8 is not the one shown, so nothing closes
                                                              // and the call returns false.
                                                              EXPECT_FALSE(CloseRequestWindow(8));
                                                              otherLeftOpen = IsWindow(request) != FALSE;
                                                          },
                                                          [](HWND) { EXPECT_TRUE(CloseRequestWindow(7)); }});
    EXPECT_TRUE(otherLeftOpen);
    EXPECT_EQ(answer, RequestAnswer::Withdrawn);
    // Once the window has closed, the same id no longer matches any window.
    EXPECT_FALSE(CloseRequestWindow(7));
}

TEST_F(RequestWindow, EmptyOfferCanBeAccepted)
{
    LRESULT entries = -1;
    const RequestAnswer answer = ShowRequestWith(MakeOffer(1, {}), {[&](HWND request) {
                                                     // The list of an empty offer holds no rows, and Yes
                                                     // still accepts it.
                                                     entries = SendMessageW(GetDlgItem(request, ID_OFFER_LIST), LB_GETCOUNT, 0, 0);
                                                     PostMessageW(request, WM_COMMAND, IDOK, 0);
                                                 }});
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(answer, RequestAnswer::Accepted);
}

TEST_F(RequestWindow, ListHoldsTheStoredNamesAndRowsWithAPathTakeTwoLines)
{
    auto offer = MakeOffer(3, {{L"..\\..\\Windows\\System32\\drivers\\etc\\hosts", 10},
                               {L"\ubcf4\uace0\uc11c.txt", 20},
                               {L"CON", 1},
                               {L"x.txt", uint64_t{1} << 63},
                               {L"y.txt", uint64_t{1} << 63}});
    // Marks one file as replacing so that the marks line reports a count of 1.
    offer->files[1].replaces = true;
    offer->replacing = 1;
    std::vector<std::wstring> entries;
    std::vector<LRESULT> heights;
    std::wstring marks;
    std::wstring total;
    ShowRequestWith(offer, {[&](HWND request) {
        const HWND list = GetDlgItem(request, ID_OFFER_LIST);
        for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
            wchar_t text[256] = {};
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            entries.push_back(text);
            heights.push_back(SendMessageW(list, LB_GETITEMHEIGHT, i, 0));
        }
        marks = ControlText(GetDlgItem(request, ID_OFFER_MARKS));
        // The total stands in the fourth label.
        HWND label = GetWindow(request, GW_CHILD);
        // GW_CHILD gives the first child, and three GW_HWNDNEXT steps reach the fourth.
        for (int i = 0; i < 3; ++i) label = GetWindow(label, GW_HWNDNEXT);
        total = ControlText(label);
        PostMessageW(request, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"hosts", L"\ubcf4\uace0\uc11c.txt", L"CON", L"x.txt", L"y.txt"}));
    ASSERT_EQ(heights.size(), 5u);
    // The name sent with a path has a row twice as high as a plain name's row; "CON", which has no
    // path, keeps the single height.
    EXPECT_EQ(heights[0], 2 * heights[1]) << "the row of a name sent with a path shows that path too";
    EXPECT_EQ(heights[2], heights[1]);
    // "1 个文件将替换 Received 中的同名文件。" and "1 个名称无法在本机保存，…"
    EXPECT_EQ(marks.rfind(WideFromCp936("1 \xb8\xf6\xce\xc4\xbc\xfe\xbd\xab\xcc\xe6\xbb\xbb Received"), 0), 0u);
    EXPECT_NE(marks.find(WideFromCp936("\r\n1 \xb8\xf6\xc3\xfb\xb3\xc6")), std::wstring::npos);
    // Two sizes of 2^63 and a few bytes: 16 EB, not 0.
    EXPECT_NE(total.find(L"16.0 EB"), std::wstring::npos) << std::string(total.begin(), total.end());
}

TEST_F(RequestWindow, QuitTakenByItsLoopIsPassedOnToTheMainLoop)
{
    // The request window's loop takes the WM_QUIT; it ends the window as Refused, and the quit
    // must be posted again with its code 7 for the main loop.
    const RequestAnswer answer = ShowRequestWith(offer_, {[](HWND) { PostQuitMessage(7); }});
    MSG msg = {};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(answer, RequestAnswer::Refused);
    EXPECT_TRUE(IsWindowEnabled(g_hMainWnd));
    EXPECT_EQ(FindRequestWindow(), nullptr);
}

TEST_F(RequestWindow, DestroyingTheMainWindowRefusesAndLeavesTheQuitForTheMainLoop)
{
    // Destroying the owner ends the request as Refused, and a WM_QUIT is left in the queue for the
    // main loop afterwards.
    EXPECT_EQ(ShowRequestWith(offer_, {[](HWND) { DestroyWindow(g_hMainWnd); }}), RequestAnswer::Refused);
    MSG msg = {};
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
