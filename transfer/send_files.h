#pragma once
#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

// The Send command: checks, measuring, connect, then a send worker. Window thread.
void SendFiles();

// Body of the send worker: writes the header and the data of one batch.
void SendFilesWorker(SOCKET client, std::vector<std::string> filePaths, std::vector<uint64_t> fileSizes);
