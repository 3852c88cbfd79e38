#pragma once
// The small window that shows the download page's address as a QR code, for
// a phone's camera, and as text. It opens on a click on the address line of
// the main window, which owns it, and closes with Escape or its close box.
#include <windows.h>

// Window thread: opens the window for the page's current address, or, when
// it is open, brings it to the front with the address read afresh.
void ShowPageAddressWindow(HWND owner);
