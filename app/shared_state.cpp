#include "app/shared_state.h"

HWND g_hMainWnd = nullptr;
HWND g_hListFiles = nullptr;
HWND g_hComboTarget = nullptr;
HWND g_hProgress = nullptr;
HWND g_hStaticSpeed = nullptr;
HWND g_hStaticBytes = nullptr;
HWND g_hBtnSend = nullptr;

namespace {

// Pause between two attempts to post into a full queue.
constexpr DWORD POST_RETRY_MS = 10;

}  // namespace

void PostToMainWindowUntilTaken(UINT message, WPARAM wParam, LPARAM lParam)
{
    while (!PostMessageA(g_hMainWnd, message, wParam, lParam)) {
        if (!IsWindow(g_hMainWnd)) return;
        Sleep(POST_RETRY_MS);
    }
}
