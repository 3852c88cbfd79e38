#pragma once
#include <windows.h>

#include <string>

constexpr char MAIN_WINDOW_CLASS[] = "FileTransferClass";
constexpr int MAIN_WINDOW_WIDTH = 500;   // outer size, frame and caption included
constexpr int MAIN_WINDOW_HEIGHT = 380;
constexpr DWORD MAIN_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the child controls of the main window and keeps the handles of
// those that change.
void InitControls(HWND window);

// The Add-files command: the Open dialog, then its choice added to the list.
void ShowAddFilesDialog(HWND window);
