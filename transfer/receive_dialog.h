#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The modal request window for an incoming batch (the offered names and
// their sizes, in offer order); returns when it is gone.
void ShowReceiveDialog(const char* senderIP, const std::vector<std::string>& files,
                       const std::vector<uint64_t>& sizes);

LRESULT CALLBACK ReceiveDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
