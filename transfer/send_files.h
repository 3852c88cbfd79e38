#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The Send command: checks and measuring, then a send worker that connects
// (for a few seconds at the most) and sends. Window thread.
void SendFiles();

// WM_SEND_CONNECTED from the send worker. Connected (sent, wParam TRUE): the
// display is reset for a batch of lParam bytes and 1 tells the worker to go
// on. Not connected (posted, wParam FALSE): the failure box, Send enabled.
LRESULT OnSendConnectResult(WPARAM connected, LPARAM totalSize);

// Body of the send worker: writes the header and the data of one batch,
// closes `client` and posts WM_TRANSFER_DONE. It owns the socket and both
// vectors from the moment it starts.
void SendFilesWorker(SOCKET client, std::vector<std::string> filePaths, std::vector<uint64_t> fileSizes);
