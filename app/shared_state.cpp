#include "app/shared_state.h"

HWND g_hMainWnd = nullptr;
HWND g_hListFiles = nullptr;
HWND g_hComboTarget = nullptr;
HWND g_hProgress = nullptr;
HWND g_hStaticSpeed = nullptr;
HWND g_hStaticBytes = nullptr;
HWND g_hBtnSend = nullptr;

std::vector<std::string>& g_deviceList = *new std::vector<std::string>;
CRITICAL_SECTION g_csDevices;

HANDLE g_hAcceptEvent = nullptr;
std::atomic<int> g_acceptResult{-1};
std::string& g_acceptSenderIP = *new std::string;
std::vector<std::string>& g_acceptFileNames = *new std::vector<std::string>;
std::vector<uint64_t>& g_acceptFileSizes = *new std::vector<uint64_t>;

std::atomic<uint64_t> g_totalBytes{0};
std::atomic<uint64_t> g_sentBytes{0};

std::atomic<SOCKET> g_listenSocket{INVALID_SOCKET};
std::atomic<bool> g_bRunning{true};

std::thread g_udpThread;
std::thread g_tcpThread;

std::atomic<int> g_workersUsingSharedObjects{0};

void StopNetwork()
{
    g_bRunning = false;
    const SOCKET listening = g_listenSocket.exchange(INVALID_SOCKET);
    if (listening != INVALID_SOCKET) closesocket(listening);
}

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
