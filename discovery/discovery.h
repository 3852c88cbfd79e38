#pragma once
// Discovery as the window thread sees it: the worker that announces this copy
// and hears the others, and the target box that lists them.
#include <windows.h>

#include <string>

// Window thread, once the main window exists: starts the discovery worker.
// When it cannot start, a box says so and the program goes on without it
// (typed targets still work). A discovery port that another program holds
// is reported by the worker with WM_PORT_TAKEN.
void StartUDPDiscovery();

// Window thread, at exit (the window gone): tells the worker to stop and
// joins it. It leaves within moments: it waits on its socket and on the stop
// signal together. Nothing to do when it never started.
void StopUDPDiscovery();

// Window thread, at WM_CREATE once the controls exist: the target box takes
// at most the longest computer name, and its drop-down shows
// TARGET_BOX_DROPPED_ROWS entries at once (scrolling through the rest).
constexpr int TARGET_BOX_DROPPED_ROWS = 12;
void PrepareTargetBox(HWND combo);

// Window thread: the text in the target box's field, as chosen or typed.
std::wstring TargetBoxText();

// Window thread (WM_UPDATE_DEVICES, and when a typed target is kept): brings
// the target box in line with the devices heard and the targets kept,
// touching only the entries that came or went. The entry the user chose
// stays chosen while it is listed; once it has gone nothing is chosen (the
// box is emptied), and nothing else is ever chosen for the user. Text the
// user is typing is left alone.
void UpdateDeviceCombo();
