#include "app/main_window.h"

#include <cstdio>

#include "app/child_control.h"
#include "app/open_file_result.h"
#include "app/own_address.h"
#include "app/progress.h"
#include "app/shared_state.h"
#include <commctrl.h>
#include <commdlg.h>
#include "app/texts.h"
#include "discovery/discovery.h"
#include "resources/resource.h"
#include "share/smb_command.h"
#include "transfer/receive_server.h"
#include "transfer/send_files.h"

namespace {

// One child control of the main window, and where its handle is kept.
struct MainControl {
    ControlSpec spec;
    HWND* keepIn;
};

constexpr size_t HTTP_LABEL_SIZE = 256;

std::string HttpAddressText()
{
    char text[HTTP_LABEL_SIZE];
    std::snprintf(text, sizeof text, TXT_HTTP_ADDRESS_FORMAT, GetOwnAddress().c_str(), HTTP_PORT);
    return text;
}

void SetWindowIcon(HWND window)
{
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAINICON));
    if (icon == nullptr) icon = LoadIconA(nullptr, IDI_APPLICATION);
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void OnCommand(HWND window, int commandId)
{
    switch (commandId) {
    case ID_BTN_SEND:
        if (!g_bTransferring) SendFiles();
        break;
    case ID_BTN_ADD:
        ShowAddFilesDialog(window);
        break;
    case ID_BTN_SMB:
        PublishSelectedFilesToShare(window);
        break;
    default:
        break;
    }
}

}  // namespace

void InitControls(HWND window)
{
    const std::string httpAddress = HttpAddressText();
    const MainControl controls[] = {
        {{"STATIC", TXT_LABEL_FILES, 10, 10, 40, 20, 0, 0}, nullptr},
        {{"LISTBOX", nullptr, 10, 30, 300, 120, WS_BORDER | WS_VSCROLL | LBS_MULTIPLESEL, ID_LIST_FILES}, &g_hListFiles},
        {{"BUTTON", TXT_BTN_ADD_FILES, 320, 30, 80, 25, 0, ID_BTN_ADD}, nullptr},
        {{"STATIC", TXT_LABEL_TARGET, 10, 160, 40, 20, 0, 0}, nullptr},
        {{"COMBOBOX", nullptr, 10, 180, 300, 100, CBS_DROPDOWNLIST | CBS_HASSTRINGS, ID_COMBO_TARGET}, &g_hComboTarget},
        {{PROGRESS_CLASSA, nullptr, 10, 220, 390, 20, 0, ID_PROGRESS}, &g_hProgress},
        {{"STATIC", TXT_SPEED_IDLE, 10, 250, 200, 20, 0, 0}, &g_hStaticSpeed},
        {{"STATIC", httpAddress.c_str(), 10, 280, 400, 20, 0, 0}, nullptr},
        {{"BUTTON", TXT_BTN_SEND, 320, 245, 80, 30, 0, ID_BTN_SEND}, &g_hBtnSend},
        {{"BUTTON", TXT_BTN_SMB, 10, 310, 100, 30, 0, ID_BTN_SMB}, nullptr},
    };
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    for (const MainControl& control : controls) {
        const HWND created = CreateChildControl(window, instance, control.spec);
        if (control.keepIn != nullptr) *control.keepIn = created;
    }
}

void AddFileToList(const std::string& path)
{
    SendMessageA(g_hListFiles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

void ShowAddFilesDialog(HWND window)
{
    char buffer[256] = {};
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFile = buffer;
    dialog.nMaxFile = sizeof buffer;
    dialog.lpstrFilter = TXT_OPEN_FILTER;
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT;
    if (!GetOpenFileNameA(&dialog)) return;
    for (const std::string& path : ParseOpenFileResult(buffer, sizeof buffer)) AddFileToList(path);
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        InitControls(window);
        SetWindowIcon(window);
        return 0;
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam));
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_ACCEPT_REQUEST:
        OnAcceptRequest(wParam, lParam);
        return 0;
    case WM_UPDATE_DEVICES:
        UpdateDeviceCombo();
        return 0;
    case WM_TRANSFER_PROGRESS:
        UpdateProgress(static_cast<uint64_t>(wParam), static_cast<uint64_t>(lParam));
        return 0;
    case WM_TRANSFER_DONE:
        OnTransferDone(wParam, lParam);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
