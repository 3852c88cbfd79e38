#include "transfer/send_files.h"

#include "app/shared_state.h"
#include "app/texts.h"

// Placeholder until the sending side lands: only the target check.
void SendFiles()
{
    const LRESULT index = SendMessageA(g_hComboTarget, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) {
        MessageBoxA(g_hMainWnd, TXT_CHOOSE_TARGET, TXT_NOTICE_TITLE, MB_OK);
        return;
    }
}

void SendFilesWorker(SOCKET client, std::vector<std::string>, std::vector<uint64_t>) { closesocket(client); }
