#pragma once
// Shared pieces of the test driver's commands.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct DriverCommand {
    const char* usage;
    std::function<int(const std::vector<std::string>&)> run;
};
std::map<std::string, DriverCommand>& DriverCommands();

// Registers a command at start-up:  static RegisterCommand r("name", "ARGS", fn);
struct RegisterCommand {
    RegisterCommand(const char* name, const char* usage, std::function<int(const std::vector<std::string>&)> run)
    {
        DriverCommands()[name] = DriverCommand{usage, std::move(run)};
    }
};

constexpr int EXIT_OK = 0;
constexpr int EXIT_NOT_FOUND = 1;
constexpr int EXIT_USAGE = 2;

// How long a command waits for a window to show, to handle a press or to go
// when the test gives no time of its own: a bound for failing, long enough
// for Wine on a machine busy with other work.
constexpr DWORD WINDOW_WAIT_MS = 30000;

std::string Hex(const std::string& bytes);
std::string FromHex(const std::string& hex);
// A text argument: "u:" and the hex of UTF-8 (any character), or the hex of
// code page 936 bytes (the older form, which the tests mostly use).
std::wstring WideArg(const std::string& arg);
std::string Utf8(const std::wstring& text);
std::string JsonString(const std::string& text);  // quoted, escaped (ASCII only expected)
HWND ParseHwnd(const std::string& text);
long long ParseNumber(const std::string& text);

std::string WindowText(HWND window);      // WM_GETTEXT through the ANSI functions
std::string WindowTextUtf8(HWND window);  // WM_GETTEXT through the wide functions, as UTF-8
std::string WindowClass(HWND window);

// Polls `probe` every 20 ms until it gives a non-null window or the time is up.
HWND WaitFor(DWORD timeoutMs, const std::function<HWND()>& probe);

// Visible top-level windows of a class (any class when empty).
std::vector<HWND> TopLevelWindows(const std::string& className);

// A standard message box (a dialog of class #32770 with a static text of
// ID 0xFFFF and no file name field), visible, or null.
HWND FindMessageBox();
HWND MessageBoxTextControl(HWND dialog);

// The Open dialog (a #32770 with a file name field), visible, or null.
HWND FindOpenDialog();
// Puts `text` into the Open dialog's file name field and presses Open.
void TypeIntoOpenDialog(HWND dialog, const std::wstring& text);
// Takes the Open dialog to a folder; returns once it is there.
bool GoToFolderInOpenDialog(HWND dialog, const std::wstring& folder);
