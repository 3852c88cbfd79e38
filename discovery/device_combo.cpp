// The target box: the devices heard and the targets the user typed, as the
// user picks from them or types a new one. Window thread only.

#include "discovery/discovery.h"
#include "discovery/target.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "discovery/device_roster.h"
#include "discovery/heard_devices.h"
#include "discovery/target_text.h"

namespace {

// Room for the longest computer name and a blank on each side.
constexpr WPARAM TARGET_TEXT_LIMIT = MAX_COMPUTER_NAME_LENGTH + 2;

// The targets typed and reached in this session, in the order kept.
std::vector<std::wstring> s_keptTargets;

std::wstring EntryText(HWND combo, LRESULT index)
{
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length < 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied == CB_ERR || copied < 0 ? 0 : std::min(static_cast<size_t>(copied), static_cast<size_t>(length)));
    return text;
}

std::vector<std::wstring> BoxEntries(HWND combo)
{
    std::vector<std::wstring> entries;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) entries.push_back(EntryText(combo, i));
    return entries;
}

// The entry the user chose from the list, if the box shows one (while the
// user types, the box's list has no selection).
std::optional<std::wstring> ChosenEntry(HWND combo)
{
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return std::nullopt;
    return EntryText(combo, index);
}

void ApplyEdits(HWND combo, const std::vector<BoxEdit>& edits)
{
    for (const BoxEdit& edit : edits) {
        if (edit.kind == BoxEdit::Remove) {
            SendMessageW(combo, CB_DELETESTRING, edit.index, 0);
        } else {
            SendMessageW(combo, CB_INSERTSTRING, edit.index, reinterpret_cast<LPARAM>(edit.text.c_str()));
        }
    }
}

// Nothing chosen and nothing in the box's field: Send then asks the user to
// choose.
void ChooseNothing(HWND combo)
{
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(combo, L"");
}

int IndexOf(const std::vector<std::wstring>& entries, const std::wstring& text)
{
    const auto found = std::find(entries.begin(), entries.end(), text);
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

// The target box's text field: Enter presses Send, as Enter in the Run box
// presses OK (the main window is no dialog, so nothing else would).
// With the list open, Enter takes the entry as the box itself does.
LRESULT CALLBACK TargetFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR combo)
{
    const bool enter = (message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_RETURN;
    const HWND box = reinterpret_cast<HWND>(combo);
    if (enter && !SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0)) {
        if (message == WM_KEYDOWN && IsWindowEnabled(g_hBtnSend))
            PostMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(ID_BTN_SEND, BN_CLICKED),
                         reinterpret_cast<LPARAM>(g_hBtnSend));
        return 0;  // no beep for the character
    }
    return DefSubclassProc(field, message, wParam, lParam);
}

constexpr UINT_PTR TARGET_FIELD_SUBCLASS_ID = 1;

}  // namespace

std::wstring TargetBoxText()
{
    const int length = GetWindowTextLengthW(g_hComboTarget);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(g_hComboTarget, &text[0], length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

void PrepareTargetBox(HWND combo)
{
    SendMessageW(combo, CB_LIMITTEXT, TARGET_TEXT_LIMIT, 0);
    COMBOBOXINFO parts = {};
    parts.cbSize = sizeof parts;
    if (GetComboBoxInfo(combo, &parts) && parts.hwndItem != nullptr)
        SetWindowSubclass(parts.hwndItem, TargetFieldProc, TARGET_FIELD_SUBCLASS_ID, reinterpret_cast<DWORD_PTR>(combo));
    // The height of a drop-down combo box is that of its field and its open
    // list together: set from the height of an entry, so that the list shows
    // TARGET_BOX_DROPPED_ROWS of them whatever the font.
    RECT closed = {};
    const LRESULT rowHeight = SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0);
    if (!GetWindowRect(combo, &closed) || rowHeight == CB_ERR || rowHeight <= 0) return;
    constexpr int LIST_BORDERS = 2;
    const int height = (closed.bottom - closed.top) + TARGET_BOX_DROPPED_ROWS * static_cast<int>(rowHeight) + LIST_BORDERS;
    SetWindowPos(combo, nullptr, 0, 0, closed.right - closed.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void UpdateDeviceCombo()
{
    const HWND combo = g_hComboTarget;
    const std::vector<std::wstring> wanted = TargetBoxEntries(s_keptTargets, TakeHeardDevices());
    const std::vector<std::wstring> shown = BoxEntries(combo);
    if (wanted == shown) return;  // left alone: no flicker, an open drop-down stays as it is

    const std::optional<std::wstring> chosen = ChosenEntry(combo);
    ApplyEdits(combo, EditsToShow(shown, wanted));
    if (!chosen) return;  // nothing chosen, or the user types: the field is theirs
    const int index = IndexOf(wanted, *chosen);
    if (index < 0) {
        ChooseNothing(combo);
    } else if (SendMessageW(combo, CB_GETCURSEL, 0, 0) != index) {
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

void KeepTypedTarget(const SendTarget& target, uint32_t)
{
    // A name is kept as a name, looked up anew at each Send: the address it
    // had once may have changed by then. A device heard is listed while it
    // is heard, and not kept.
    const bool heard = IndexOf(TargetBoxEntries({}, HeardDevices()), target.text) >= 0;
    if (!heard && IndexOf(s_keptTargets, target.text) < 0) s_keptTargets.push_back(target.text);
    UpdateDeviceCombo();
    // Chosen in the list (and so, for a device heard, no longer chosen once
    // it has gone), unless the user has typed something else meanwhile.
    const HWND combo = g_hComboTarget;
    if (ReadTypedTarget(TargetBoxText()).text != target.text) return;
    const int index = IndexOf(BoxEntries(combo), target.text);
    if (index >= 0) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
