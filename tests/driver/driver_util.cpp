/*
 * Helpers shared by the driver's commands. They pass bytes as hex over arguments and output,
 * escape JSON and parse numbers and handles. They also read window text and class, poll with a
 * timeout and enumerate visible top-level windows. Texts cross the command line in hex so that any
 * byte survives unchanged. Wide texts convert to UTF-8, or from UTF-8 or code page 936. The dialog
 * helpers build on TopLevelWindows and tell a message box from the Open dialog by which control
 * IDs it contains.
 */
#include "tests/driver/driver_util.h"

#include <cstdio>
#include <cstdlib>

std::string Hex(const std::string& bytes)
{
    // Lower-case digits, two per byte with the high half first: the byte 0xA3 gives "a3".
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string FromHex(const std::string& hex)
{
    std::string out;
    // Digits are read in pairs, so an odd last digit is dropped. strtol stops at a non-hex
    // character, so the pair "zz" gives a 0 byte and "4z" gives 4.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

namespace {

std::wstring WideFrom(UINT codePage, const std::string& bytes)
{
    if (bytes.empty()) return std::wstring();
    // The first call, with no buffer, counts the UTF-16 units and the second fills them. A failed
    // conversion returns 0, and the result is then empty.
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], length);
    return wide;
}

}  // namespace

std::wstring WideArg(const std::string& arg)
{
    // compare is nonzero for text shorter than two characters, so "u" alone falls through to the
    // code page 936 form.
    if (arg.compare(0, 2, "u:") == 0) return WideFrom(CP_UTF8, FromHex(arg.substr(2)));
    // Without the prefix the bytes are read as code page 936, whatever the system's ANSI code page
    // is.
    return WideFrom(936, FromHex(arg));
}

std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Base 0 reads "0x1A" as 26 and a leading 0 as octal. Text that is no number gives 0, and
// ParseHwnd turns that into a null handle.
long long ParseNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }

HWND ParseHwnd(const std::string& text) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(ParseNumber(text))); }

std::string WindowText(HWND window)
{
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    // One extra unit leaves room for the terminator that WM_GETTEXT writes. The resize to the
    // copied count then drops it.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::string WindowTextUtf8(HWND window)
{
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(copied));
    return Utf8(text);
}

std::string WindowClass(HWND window)
{
    char name[256] = {};
    // Names of more than 255 characters are cut. The zeroed buffer gives an empty name when the
    // call fails.
    GetClassNameA(window, name, sizeof name);
    return name;
}

HWND WaitFor(DWORD timeoutMs, const std::function<HWND()>& probe)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND found = probe()) return found;
        // The unsigned subtraction stays correct across the wrap of GetTickCount. The probe runs
        // before the first check, so a timeout of 0 still probes once.
        if (GetTickCount() - start >= timeoutMs) return nullptr;
        Sleep(20);
    }
}

std::vector<HWND> TopLevelWindows(const std::string& className)
{
    struct Search {
        std::string className;
        std::vector<HWND> found;
    } search{className, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (IsWindowVisible(window) && (s->className.empty() || WindowClass(window) == s->className))
                s->found.push_back(window);
            // Returning TRUE keeps the enumeration going, so every matching window is collected in
            // EnumWindows order.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND MessageBoxTextControl(HWND dialog)
{
    // Windows gives the text the ID 0xFFFF; Wine's template gives it 100.
    if (HWND text = GetDlgItem(dialog, 0xFFFF)) return text;
    return GetDlgItem(dialog, 100);
}

HWND FindMessageBox()
{
    for (HWND dialog : TopLevelWindows("#32770")) {
        // A message box is a #32770 that has the text control and neither of the two file name
        // fields that FindOpenDialog and SetOpenDialogName look for.
        if (MessageBoxTextControl(dialog) != nullptr && GetDlgItem(dialog, 0x47C) == nullptr &&
            GetDlgItem(dialog, 0x480) == nullptr)
            return dialog;
    }
    return nullptr;
}

HWND FindOpenDialog()
{
    for (HWND dialog : TopLevelWindows("#32770"))
        if (GetDlgItem(dialog, 0x47C) != nullptr || GetDlgItem(dialog, 0x480) != nullptr) return dialog;
    return nullptr;
}

void SetOpenDialogName(HWND dialog, const std::wstring& text)
{
    HWND field = GetDlgItem(dialog, 0x47C);  // cmb13, the file name combo
    if (field == nullptr) field = GetDlgItem(dialog, 0x480);
    // The wide message keeps characters that the ANSI code page cannot spell.
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TypeIntoOpenDialog(HWND dialog, const std::wstring& text)
{
    SetOpenDialogName(dialog, text);
    // Posted, so this returns before the dialog acts on the press. GoToFolderInOpenDialog sends
    // instead so that it can wait.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// Open is pressed with a sent message, which returns when the dialog has
// handled it: names typed next must not reach the field before the dialog has
// left it (a sent text overtakes a posted press that the dialog has not yet
// taken).
bool GoToFolderInOpenDialog(HWND dialog, const std::wstring& folder)
{
    SetOpenDialogName(dialog, folder);
    DWORD_PTR result = 0;
    // Gives false when the dialog has not handled the press within WINDOW_WAIT_MS. The result
    // value itself is not used.
    return SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)), SMTO_NORMAL, WINDOW_WAIT_MS,
                               &result) != 0;
}
