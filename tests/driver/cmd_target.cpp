// Commands for the target box: what its field, its list and its open
// drop-down show, and typing into its field.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/driver/driver_util.h"

namespace {

HWND Combo(const std::vector<std::string>& a)
{
    const HWND combo = GetDlgItem(ParseHwnd(a[0]), static_cast<int>(ParseNumber(a[1])));
    if (combo == nullptr) std::fprintf(stderr, "no control %s in window %s\n", a[1].c_str(), a[0].c_str());
    return combo;
}

// The parts of a combo box, found from outside: GetComboBoxInfo hands them
// over only within the box's own process under Wine. The field is the box's
// Edit child; the drop-down list a ComboLBox window of the box's thread (a
// pop-up, so no child of the box).
struct ComboParts {
    HWND field = nullptr;
    HWND list = nullptr;
};

BOOL CALLBACK NoteComboList(HWND window, LPARAM found)
{
    if (WindowClass(window) != "ComboLBox") return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

ComboParts PartsOf(HWND combo)
{
    ComboParts parts;
    parts.field = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    parts.list = FindWindowExW(combo, nullptr, L"ComboLBox", nullptr);
    if (parts.list == nullptr)
        EnumThreadWindows(GetWindowThreadProcessId(combo, nullptr), NoteComboList, reinterpret_cast<LPARAM>(&parts.list));
    return parts;
}

std::string AnsiOf(const std::wstring& wide)
{
    if (wide.empty()) return std::string();
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &text[0], bytes, nullptr, nullptr);
    return text;
}

std::string Utf8Of(const std::wstring& wide)
{
    if (wide.empty()) return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], bytes, nullptr, nullptr);
    return text;
}

// The text of a control of another process: GetWindowText would give its
// caption as created, not what it holds now.
std::wstring WideText(HWND window)
{
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

// combo-info HWND ID: the field's text (hex of its ANSI bytes and of its
// UTF-8), the entry chosen, the count, whether the drop-down is open and,
// when it is, its list: rectangle on the screen, style, height of a row,
// rows it shows, the first row shown.
int ComboInfo(const std::vector<std::string>& a)
{
    if (a.size() < 2) return EXIT_USAGE;
    const HWND combo = Combo(a);
    if (combo == nullptr) return EXIT_NOT_FOUND;
    const ComboParts info = PartsOf(combo);
    const std::wstring text = WideText(combo);
    const bool dropped = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
    std::printf("{\"text\":\"%s\",\"text_utf8\":\"%s\",\"current\":%lld,\"count\":%lld,\"dropped\":%s",
                Hex(AnsiOf(text)).c_str(), Hex(Utf8Of(text)).c_str(),
                static_cast<long long>(SendMessageW(combo, CB_GETCURSEL, 0, 0)),
                static_cast<long long>(SendMessageW(combo, CB_GETCOUNT, 0, 0)), dropped ? "true" : "false");
    const HWND list = info.list;
    if (list != nullptr) {
        RECT onScreen = {}, client = {};
        GetWindowRect(list, &onScreen);
        GetClientRect(list, &client);
        const LRESULT rowHeight = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
        std::printf(",\"list\":{\"rect\":[%ld,%ld,%ld,%ld],\"style\":%lu,\"visible\":%s,\"row_height\":%lld,"
                    "\"rows\":%lld,\"top\":%lld}",
                    onScreen.left, onScreen.top, onScreen.right - onScreen.left, onScreen.bottom - onScreen.top,
                    static_cast<unsigned long>(GetWindowLongPtrW(list, GWL_STYLE)), IsWindowVisible(list) ? "true" : "false",
                    static_cast<long long>(rowHeight),
                    static_cast<long long>(rowHeight > 0 ? (client.bottom - client.top) / rowHeight : 0),
                    static_cast<long long>(SendMessageW(list, LB_GETTOPINDEX, 0, 0)));
    }
    if (info.field != nullptr) {
        RECT field = {};
        GetWindowRect(info.field, &field);
        std::printf(",\"field\":[%ld,%ld,%ld,%ld]", field.left, field.top, field.right - field.left, field.bottom - field.top);
    }
    std::printf("}\n");
    return EXIT_OK;
}

// type-text HWND ID UTF8_HEX: types a text into the field of a combo box as
// the keyboard does after the user selected what the field held: each
// UTF-16 unit as a character message to the field's edit control (so the
// box notices the edit as it does a key). UTF-8, so that any character can
// be typed, also those code page 936 cannot spell.
int TypeText(const std::vector<std::string>& a)
{
    if (a.size() < 3) return EXIT_USAGE;
    const HWND combo = Combo(a);
    if (combo == nullptr) return EXIT_NOT_FOUND;
    const HWND field = PartsOf(combo).field;
    if (field == nullptr) return EXIT_NOT_FOUND;
    const std::string utf8 = FromHex(a[2]);
    std::wstring text(utf8.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0],
                                           static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    SendMessageW(field, EM_SETSEL, 0, -1);
    // Backspace clears the selection as a key does, also when nothing is typed after it.
    SendMessageW(field, WM_CHAR, VK_BACK, 0);
    for (const wchar_t unit : text) SendMessageW(field, WM_CHAR, unit, 0);
    return EXIT_OK;
}

static RegisterCommand r1("combo-info", "HWND ID", ComboInfo);
static RegisterCommand r2("type-text", "HWND ID UTF8_HEX", TypeText);

}  // namespace
