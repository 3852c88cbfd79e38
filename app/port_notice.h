#pragma once
// The box that says a fixed port is taken (another copy of the program, most
// likely, or another program), and what this copy cannot do without it.
#include <windows.h>

// Window thread: WM_PORT_TAKEN, wParam the port. The ports reported within
// PORT_NOTICE_GATHER_MS of the first come in one box, shown once that moment
// has passed; the window keeps working meanwhile and after.
constexpr UINT PORT_NOTICE_GATHER_MS = 1000;
void OnPortTaken(HWND window, WPARAM port);
