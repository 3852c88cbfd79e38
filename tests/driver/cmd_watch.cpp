// A command that measures how well the program's window keeps answering
// while it carries out a button press: a click, then the window probed with
// sent messages until a message box shows.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "tests/driver/driver_util.h"

namespace {

constexpr DWORD PROBE_GAP_MS = 20;
constexpr UINT PROBE_TIMEOUT_MS = 10000;

double MillisecondsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

bool Click(HWND window, int id)
{
    return PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id))) !=
           FALSE;
}

// press-and-watch HWND ID TIMEOUT_MS [AGAIN_AFTER_MS]: posts a click of button
// ID, then every 20 ms sends the window WM_NULL and times its answer, until a
// message box shows or TIMEOUT_MS have passed (the answer that comes with the
// box is not counted; a window that does not answer for 10 s ends the watch).
// With AGAIN_AFTER_MS the button is clicked once more that long after the
// first click. Prints {"box_ms":..., "longest_answer_ms":..., "answers":N};
// box_ms is -1 and the exit code 1 when no box showed.
int PressAndWatch(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    const HWND window = ParseHwnd(a[0]);
    const int id = static_cast<int>(ParseNumber(a[1]));
    const double timeout = static_cast<double>(ParseNumber(a[2]));
    const double againAfter = a.size() > 3 ? static_cast<double>(ParseNumber(a[3])) : -1;

    LARGE_INTEGER clicked;
    QueryPerformanceCounter(&clicked);
    if (!Click(window, id)) return EXIT_NOT_FOUND;
    bool clickedAgain = againAfter < 0;
    double longest = 0;
    double boxAt = -1;
    long answers = 0;
    while (MillisecondsSince(clicked) < timeout) {
        if (FindMessageBox() != nullptr) {
            boxAt = MillisecondsSince(clicked);
            break;
        }
        if (!clickedAgain && MillisecondsSince(clicked) >= againAfter) clickedAgain = Click(window, id);
        LARGE_INTEGER asked;
        QueryPerformanceCounter(&asked);
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, PROBE_TIMEOUT_MS, &result) != 0;
        if (!answered) {
            longest = std::max(longest, MillisecondsSince(asked));
            break;
        }
        // A probe that met the box being made timed the box, not the wait
        // before it.
        if (FindMessageBox() != nullptr) continue;
        longest = std::max(longest, MillisecondsSince(asked));
        ++answers;
        Sleep(PROBE_GAP_MS);
    }
    std::printf("{\"box_ms\":%.0f,\"longest_answer_ms\":%.1f,\"answers\":%ld}\n", boxAt, longest, answers);
    return boxAt < 0 ? EXIT_NOT_FOUND : EXIT_OK;
}

static RegisterCommand r1("press-and-watch", "HWND ID TIMEOUT_MS [AGAIN_AFTER_MS]", PressAndWatch);

}  // namespace
