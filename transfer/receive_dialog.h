#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The modal request window for an incoming batch; returns when it is gone.
void ShowReceiveDialog(const char* senderIP, const std::vector<std::string>& files);

LRESULT CALLBACK ReceiveDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
