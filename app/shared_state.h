#pragma once
// The state that the whole program shares, and the private window messages
// by which the workers report to the main window.
#include <winsock2.h>
#include <windows.h>

#include "app/constants.h"

// Private window messages, all posted to g_hMainWnd. The one rule for their
// parameters: wParam and lParam carry plain numbers (a batch's id, counts,
// a packed result), never a pointer; what is larger the window thread reads
// from the object the worker published. Ranges kept for each subsystem's own
// messages: sending WM_USER + 120-129, receiving 130-139, discovery and
// targets 140-149, download page 150-159.
constexpr UINT WM_UPDATE_DEVICES = WM_USER + 102;     // device list changed
constexpr UINT WM_HTTP_ADDRESS = WM_USER + 111;       // lParam: the own IPv4 address (host order)
constexpr UINT WM_PORT_TAKEN = WM_USER + 112;         // wParam: a fixed port that another program (or copy) holds

// Command IDs of the main window's controls.
constexpr int ID_BTN_SEND = 1;
constexpr int ID_BTN_ADD = 2;
constexpr int ID_LIST_FILES = 3;
constexpr int ID_COMBO_TARGET = 4;
constexpr int ID_PROGRESS = 5;
constexpr int ID_BTN_SMB = 6;
constexpr int ID_HTTP_ADDRESS = 7;  // the address line: a click shows its QR code

extern HWND g_hMainWnd;
extern HWND g_hListFiles;
extern HWND g_hComboTarget;
extern HWND g_hProgress;
extern HWND g_hStaticSpeed;
extern HWND g_hStaticBytes;  // the outgoing batch's bytes sent of its total
extern HWND g_hBtnSend;

// Posts a message that must reach the main window (a batch's end: without
// it the Send button would read 取消 for good). A post refused by a
// full queue is tried again while the window lives.
void PostToMainWindowUntilTaken(UINT message, WPARAM wParam, LPARAM lParam);
