#include "transfer/receive_dialog.h"

// Placeholder until the request window lands.
void ShowReceiveDialog(const char*, const std::vector<std::string>&) {}

LRESULT CALLBACK ReceiveDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hDlg, msg, wParam, lParam);
}
