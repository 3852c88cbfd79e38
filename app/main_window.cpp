#include "app/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ansi_text.h"
#include "app/child_control.h"
#include "app/dropped_files.h"
#include "app/file_list.h"
#include "app/open_file_result.h"
#include "app/picked_files.h"
#include "app/own_address.h"
#include "app/port_notice.h"
#include "app/progress.h"
#include "app/shared_state.h"
#include <commctrl.h>
#include <commdlg.h>
#include <cderr.h>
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

// The Open dialog's result buffer: the folder, then every chosen name with
// its NUL. 1 MiB holds some 4,000 names of the longest kind, or tens of
// thousands of ordinary ones; the buffer only lives while the dialog is open.
constexpr DWORD OPEN_RESULT_BUFFER_SIZE = 1 << 20;

constexpr size_t MESSAGE_TEXT_SIZE = 256;

// The list box's own window procedure, under the one that adds the Delete key.
WNDPROC g_listBoxProc = nullptr;

// The HTTP address label follows the computer's address: checked this often
// (as often as the beacons go), so that a phone is shown the address it can
// reach soon after a network comes up, changes or goes. The check runs on a
// pool thread: reading the system's address tables can take tens of
// milliseconds, which the window thread must not spend.
constexpr DWORD OWN_ADDRESS_CHECK_MS = 5000;

HWND s_hHttpAddressLabel = nullptr;
HANDLE s_hOwnAddressTimer = nullptr;

std::string HttpAddressText()
{
    char text[HTTP_LABEL_SIZE];
    std::snprintf(text, sizeof text, TXT_HTTP_ADDRESS_FORMAT, GetOwnAddress().c_str(), HTTP_PORT);
    return text;
}

// Pool thread: hands the label's current text to the window thread as a
// heap copy, which the handler frees.
VOID CALLBACK CheckOwnAddress(PVOID, BOOLEAN)
{
    char* text = _strdup(HttpAddressText().c_str());
    if (text != nullptr && !PostMessageA(g_hMainWnd, WM_HTTP_ADDRESS, 0, reinterpret_cast<LPARAM>(text))) free(text);
}

// Sets the label anew only when the address has changed: no repaint otherwise.
void OnHttpAddress(LPARAM lParam)
{
    char* text = reinterpret_cast<char*>(lParam);
    char shown[HTTP_LABEL_SIZE] = {};
    GetWindowTextA(s_hHttpAddressLabel, shown, sizeof shown);
    if (std::strcmp(text, shown) != 0) SetWindowTextA(s_hHttpAddressLabel, text);
    free(text);
}

void SetWindowIcon(HWND window)
{
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAINICON));
    if (icon == nullptr) icon = LoadIconA(nullptr, IDI_APPLICATION);
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void ShowNotice(HWND window, const char* text)
{
    MessageBoxA(window, text, TXT_NOTICE_TITLE, MB_OK | MB_ICONWARNING);
}

// The one way files enter the list, whether picked in the dialog or dropped:
// paths too long for an entry are left out, and the user is told how many.
void AddPickedFiles(HWND window, const std::vector<std::string>& paths)
{
    const PickedFiles picked = KeepListablePaths(paths);
    std::vector<std::wstring> widePaths;
    for (const std::string& path : picked.paths) widePaths.push_back(AnsiToWide(path));
    AddFilesToList(widePaths);
    if (picked.tooLong == 0) return;
    char text[MESSAGE_TEXT_SIZE];
    std::snprintf(text, sizeof text, TXT_PATHS_TOO_LONG_FORMAT, picked.tooLong,
                  static_cast<unsigned>(FILE_LIST_PATH_LIMIT));
    ShowNotice(window, text);
}

void OnDropFiles(HWND window, HDROP drop)
{
    const std::vector<std::string> paths = DroppedFilePaths(drop);
    DragFinish(drop);
    AddPickedFiles(window, paths);
}

// Delete in the file list takes the selected entries back; everything else
// is the list box's own.
LRESULT CALLBACK FileListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && wParam == VK_DELETE) {
        RemoveSelectedFiles();
        return 0;
    }
    if (message == WM_NCDESTROY) ForgetFileList();
    return CallWindowProcW(g_listBoxProc, list, message, wParam, lParam);
}

void AddDeleteKeyToFileList()
{
    // The W form keeps the list box a Unicode window.
    g_listBoxProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(g_hListFiles, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FileListProc)));
}

std::string CurrentFolder()
{
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    std::string folder(size, '\0');
    const DWORD length = size == 0 ? 0 : GetCurrentDirectoryA(size, &folder[0]);
    folder.resize(length < size ? length : 0);
    return folder;
}

// The Open dialog makes the folder the user browsed to the process's working
// folder. OFN_NOCHANGEDIR asks it not to, but Windows documents that flag as
// ineffective for GetOpenFileName. Received files go to "Received" in the
// working folder: put the folder back, or they would land beside the files
// picked last.
bool ChooseFiles(OPENFILENAMEA* dialog)
{
    const std::string workingFolder = CurrentFolder();
    const BOOL chosen = GetOpenFileNameA(dialog);
    const DWORD error = chosen ? 0 : CommDlgExtendedError();
    if (!workingFolder.empty()) SetCurrentDirectoryA(workingFolder.c_str());
    if (error == FNERR_BUFFERTOOSMALL) ShowNotice(dialog->hwndOwner, TXT_TOO_MANY_FILES);
    return chosen != FALSE;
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
        // Editable, as the Run box: a device can be chosen or its address or name typed.
        {{"COMBOBOX", nullptr, 10, 180, 300, 100, CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_VSCROLL, ID_COMBO_TARGET},
         &g_hComboTarget},
        {{PROGRESS_CLASSA, nullptr, 10, 220, 390, 20, 0, ID_PROGRESS}, &g_hProgress},
        {{"STATIC", TXT_SPEED_IDLE, 10, 250, 200, 20, 0, 0}, &g_hStaticSpeed},
        {{"STATIC", httpAddress.c_str(), 10, 280, 400, 20, 0, 0}, &s_hHttpAddressLabel},
        {{"BUTTON", TXT_BTN_SEND, 320, 245, 80, 30, 0, ID_BTN_SEND}, &g_hBtnSend},
        {{"BUTTON", TXT_BTN_SMB, 10, 310, 100, 30, 0, ID_BTN_SMB}, nullptr},
    };
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    for (const MainControl& control : controls) {
        const HWND created = CreateChildControl(window, instance, control.spec);
        if (control.keepIn != nullptr) *control.keepIn = created;
    }
}

void ShowAddFilesDialog(HWND window)
{
    std::vector<char> buffer(OPEN_RESULT_BUFFER_SIZE, '\0');
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = OPEN_RESULT_BUFFER_SIZE;
    dialog.lpstrFilter = TXT_OPEN_FILTER;
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR;
    if (!ChooseFiles(&dialog)) return;
    // Windows reports a selection that does not fit; Wine's dialog hands it
    // over cut to the buffer, which reads as nothing.
    const std::vector<std::string> paths = ParseOpenFileResult(buffer.data(), buffer.size());
    if (paths.empty()) {
        ShowNotice(window, TXT_TOO_MANY_FILES);
        return;
    }
    AddPickedFiles(window, paths);
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        InitControls(window);
        PrepareTargetBox(g_hComboTarget);
        AddDeleteKeyToFileList();
        SetWindowIcon(window);
        DragAcceptFiles(window, TRUE);
        // In the timer's own thread, made here: the check is short (tens of
        // milliseconds) and comes every few seconds, so it needs no pool
        // thread that comes and goes at its first run.
        CreateTimerQueueTimer(&s_hOwnAddressTimer, nullptr, CheckOwnAddress, nullptr, OWN_ADDRESS_CHECK_MS,
                              OWN_ADDRESS_CHECK_MS, WT_EXECUTEINTIMERTHREAD);
        return 0;
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam));
        return 0;
    case WM_DROPFILES:
        OnDropFiles(window, reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // Waits for a check under way, so that none posts after this.
        if (s_hOwnAddressTimer != nullptr) DeleteTimerQueueTimer(nullptr, s_hOwnAddressTimer, INVALID_HANDLE_VALUE);
        s_hOwnAddressTimer = nullptr;
        PostQuitMessage(0);
        return 0;
    case WM_HTTP_ADDRESS:
        OnHttpAddress(lParam);
        return 0;
    case WM_ACCEPT_REQUEST:
        OnAcceptRequest(wParam, lParam);
        return 0;
    case WM_UPDATE_DEVICES:
        UpdateDeviceCombo();
        return 0;
    case WM_PORT_TAKEN:
        OnPortTaken(window, wParam);
        return 0;
    case WM_TRANSFER_PROGRESS:
        UpdateProgress(static_cast<uint64_t>(wParam), static_cast<uint64_t>(lParam));
        return 0;
    case WM_TRANSFER_DONE:
        OnTransferDone(wParam, lParam);
        return 0;
    case WM_SEND_CONNECTED:
        return OnSendConnectResult(wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
