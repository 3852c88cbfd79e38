#pragma once
#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

// The Send command: checks, measuring, connect, then a send worker. Window thread.
void SendFiles();

// Body of the send worker: writes the header and the data of one batch,
// closes `client` and posts WM_TRANSFER_DONE. It owns the socket and both
// vectors from the moment it starts.
void SendFilesWorker(SOCKET client, std::vector<std::string> filePaths, std::vector<uint64_t> fileSizes);
