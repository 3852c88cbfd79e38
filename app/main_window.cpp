#include "app/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ansi_text.h"
#include "app/child_control.h"
#include "app/dropped_files.h"
#include "app/file_list.h"
#include "app/ipv4_address.h"
#include "app/open_file_result.h"
#include "app/own_address.h"
#include "app/port_notice.h"
#include "app/qr_window.h"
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

// The Open dialog's result buffer, in characters: the folder, then every
// chosen name with its NUL. 1 Mi characters (2 MiB) hold some 4,000 names of
// the longest kind, or tens of thousands of ordinary ones; the buffer only
// lives while the dialog is open.
constexpr DWORD OPEN_RESULT_BUFFER_SIZE = 1 << 20;

// The list box's own window procedure, under the one that adds the Delete key.
WNDPROC g_listBoxProc = nullptr;

// The HTTP address label follows the computer's address: checked this often
// (as often as the beacons go), so that a phone is shown the address it can
// reach soon after a network comes up, changes or goes. The check runs in the
// timer queue's own thread: reading the system's address tables can take tens
// of milliseconds, which the window thread should not spend. Should the timer
// not be had, a window timer checks on the window thread instead.
constexpr DWORD OWN_ADDRESS_CHECK_MS = 5000;
constexpr UINT_PTR OWN_ADDRESS_WINDOW_TIMER = 1;

HWND s_hHttpAddressLabel = nullptr;
HANDLE s_hOwnAddressTimer = nullptr;

std::string HttpAddressText(const std::string& address)
{
    char text[HTTP_LABEL_SIZE];
    std::snprintf(text, sizeof text, TXT_HTTP_ADDRESS_FORMAT, address.c_str(), HTTP_PORT);
    return text;
}

// The own address as a number for a message (GetOwnAddress gives a dotted
// address, the loopback one without a network).
LPARAM OwnAddressNumber()
{
    constexpr uint32_t LOOPBACK = 0x7F000001;
    return static_cast<LPARAM>(ParseDottedIPv4(GetOwnAddress()).value_or(LOOPBACK));
}

// Timer queue thread: tells the window thread the current own address.
VOID CALLBACK CheckOwnAddress(PVOID, BOOLEAN) { PostMessageA(g_hMainWnd, WM_HTTP_ADDRESS, 0, OwnAddressNumber()); }

// Window thread: sets the label anew only when the address has changed, so
// it is not repainted every few seconds.
void OnHttpAddress(LPARAM address)
{
    SetTextIfChanged(s_hHttpAddressLabel, HttpAddressText(FormatDottedIPv4(static_cast<uint32_t>(address))));
}

// Window thread, at creation: the check every few seconds.
void StartOwnAddressChecks(HWND window)
{
    // The timer's own thread: the check is short and comes every few
    // seconds, so it needs no pool thread that comes and goes.
    if (CreateTimerQueueTimer(&s_hOwnAddressTimer, nullptr, CheckOwnAddress, nullptr, OWN_ADDRESS_CHECK_MS,
                              OWN_ADDRESS_CHECK_MS, WT_EXECUTEINTIMERTHREAD))
        return;
    s_hOwnAddressTimer = nullptr;
    SetTimer(window, OWN_ADDRESS_WINDOW_TIMER, OWN_ADDRESS_CHECK_MS, nullptr);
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

// Window thread: a drop adds its files (and the files directly inside its
// folders) to the list.
void OnDropFiles(HDROP drop)
{
    const std::vector<std::wstring> paths = DroppedFilePaths(drop);
    DragFinish(drop);
    AddFilesToList(paths);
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

std::wstring CurrentFolder()
{
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD length = size == 0 ? 0 : GetCurrentDirectoryW(size, &folder[0]);
    folder.resize(length < size ? length : 0);
    return folder;
}

// The Open dialog makes the folder the user browsed to the process's working
// folder. OFN_NOCHANGEDIR asks it not to, but Windows documents that flag as
// ineffective for GetOpenFileName. Received files go to "Received" in the
// working folder: put the folder back, or they would land beside the files
// picked last.
bool ChooseFiles(OPENFILENAMEW* dialog)
{
    const std::wstring workingFolder = CurrentFolder();
    const BOOL chosen = GetOpenFileNameW(dialog);
    const DWORD error = chosen ? 0 : CommDlgExtendedError();
    if (!workingFolder.empty()) SetCurrentDirectoryW(workingFolder.c_str());
    if (error == FNERR_BUFFERTOOSMALL) ShowNotice(dialog->hwndOwner, TXT_TOO_MANY_FILES);
    return chosen != FALSE;
}

void OnCommand(HWND window, int commandId)
{
    switch (commandId) {
    case ID_BTN_SEND:
        // While a batch goes out the button reads 取消.
        if (OutgoingBatchRunning()) {
            StopOutgoingBatch();
        } else {
            SendFiles();
        }
        break;
    case ID_BTN_ADD:
        ShowAddFilesDialog(window);
        break;
    case ID_BTN_SMB:
        PublishSelectedFilesToShare(window);
        break;
    case ID_HTTP_ADDRESS:
        ShowPageAddressWindow(window);
        break;
    default:
        break;
    }
}

// Closing while a batch goes out or comes in stops it: the user says first
// whether that is what they want.
bool MayClose(HWND window)
{
    if (!OutgoingBatchRunning() && !IncomingBatchRunning()) return true;
    const std::wstring text = WideFromCp936(TXT_CLOSE_WHILE_BATCH);
    const std::wstring title = WideFromCp936(TXT_NOTICE_TITLE);
    return MessageBoxW(window, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

}  // namespace

void InitControls(HWND window)
{
    const std::string httpAddress = HttpAddressText(GetOwnAddress());
    const MainControl controls[] = {
        {{"STATIC", TXT_LABEL_FILES, 10, 10, 40, 20, 0, 0}, nullptr},
        {{"LISTBOX", nullptr, 10, 30, 300, 120, WS_BORDER | WS_VSCROLL | LBS_MULTIPLESEL, ID_LIST_FILES}, &g_hListFiles},
        {{"BUTTON", TXT_BTN_ADD_FILES, 320, 30, 80, 25, 0, ID_BTN_ADD}, nullptr},
        {{"STATIC", TXT_LABEL_TARGET, 10, 160, 40, 20, 0, 0}, nullptr},
        // Editable, as the Run box: a device can be chosen or its address or name typed.
        {{"COMBOBOX", nullptr, 10, 180, 300, 100, CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_VSCROLL, ID_COMBO_TARGET},
         &g_hComboTarget},
        {{PROGRESS_CLASSA, nullptr, 10, 220, 390, 20, 0, ID_PROGRESS}, &g_hProgress},
        {{"STATIC", TXT_SPEED_IDLE, 10, 250, 150, 20, 0, 0}, &g_hStaticSpeed},
        {{"STATIC", httpAddress.c_str(), 10, 280, 400, 20, SS_NOTIFY, ID_HTTP_ADDRESS}, &s_hHttpAddressLabel},
        {{"BUTTON", TXT_BTN_SEND, 320, 245, 80, 30, 0, ID_BTN_SEND}, &g_hBtnSend},
        {{"BUTTON", TXT_BTN_SMB, 10, 310, 100, 30, 0, ID_BTN_SMB}, nullptr},
        // The outgoing batch's bytes sent of its total, beside its speed.
        {{"STATIC", "", 160, 250, 150, 20, SS_RIGHT, 0}, &g_hStaticBytes},
    };
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    for (const MainControl& control : controls) {
        const HWND created = CreateChildControl(window, instance, control.spec);
        if (control.keepIn != nullptr) *control.keepIn = created;
    }
}

void ShowAddFilesDialog(HWND window)
{
    std::vector<wchar_t> buffer(OPEN_RESULT_BUFFER_SIZE, L'\0');
    // The filter is pairs of NUL-terminated texts, converted whole.
    const std::wstring filter = WideFromCp936(std::string(TXT_OPEN_FILTER, TXT_OPEN_FILTER_SIZE));
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = OPEN_RESULT_BUFFER_SIZE;
    dialog.lpstrFilter = filter.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR;
    if (!ChooseFiles(&dialog)) return;
    // Windows reports a selection that does not fit; Wine's dialog hands it
    // over cut to the buffer, which reads as nothing.
    const std::vector<std::wstring> paths = ParseOpenFileResult(buffer.data(), buffer.size());
    if (paths.empty()) {
        ShowNotice(window, TXT_TOO_MANY_FILES);
        return;
    }
    AddFilesToList(paths);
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
        StartOwnAddressChecks(window);
        return 0;
    case WM_TIMER:
        if (wParam == OWN_ADDRESS_WINDOW_TIMER) OnHttpAddress(OwnAddressNumber());
        return 0;
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        // The labels stand on the window's own background, not on grey
        // patches of the dialog colour.
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_CLOSE:
        if (MayClose(window)) DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // An outgoing batch ends as a stop (its receiver sees the stream end
        // and keeps nothing of the file); its worker leaves within a second.
        StopOutgoingBatch();
        JoinSendWorker();
        // Waits for a check under way, so that none posts after this.
        if (s_hOwnAddressTimer != nullptr) DeleteTimerQueueTimer(nullptr, s_hOwnAddressTimer, INVALID_HANDLE_VALUE);
        s_hOwnAddressTimer = nullptr;
        KillTimer(window, OWN_ADDRESS_WINDOW_TIMER);
        PostQuitMessage(0);
        return 0;
    case WM_HTTP_ADDRESS:
        OnHttpAddress(lParam);
        return 0;
    case WM_UPDATE_DEVICES:
        UpdateDeviceCombo();
        return 0;
    case WM_PORT_TAKEN:
        OnPortTaken(window, wParam);
        return 0;
    default:
        if (message >= WM_RECEIVE_FIRST && message <= WM_RECEIVE_LAST) return OnReceiveMessage(message, wParam, lParam);
        if (message >= WM_SEND_FIRST && message <= WM_SEND_LAST) return OnSendMessage(message, wParam, lParam);
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
