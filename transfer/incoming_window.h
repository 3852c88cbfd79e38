#pragma once
// The window of an accepted incoming batch: modeless, owned by the main
// window, with the batch's own display (bar, the file being received, bytes
// received of the total, speed) and 取消, which stops the batch. Neither it
// nor the batch touches the main window's display of an outgoing batch.
// Window thread only.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "transfer/incoming_offer.h"

// Control IDs of the incoming batch's window (取消 is IDCANCEL).
constexpr int ID_INCOMING_FILE = 1101;
constexpr int ID_INCOMING_PROGRESS = 1102;
constexpr int ID_INCOMING_BYTES = 1103;
constexpr int ID_INCOMING_SPEED = 1104;

// Opens the window for `batch` (one at a time; an older one is closed).
void OpenIncomingWindow(const std::shared_ptr<IncomingBatch>& batch);

// Shows how far batch `batchId` got: `bytes` received; the file being
// received is read from the batch.
void ShowIncomingProgress(uint32_t batchId, uint64_t bytes);

// Closes the window of batch `batchId` (its batch ended).
void CloseIncomingWindow(uint32_t batchId);
