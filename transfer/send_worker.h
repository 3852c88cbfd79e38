#pragma once
// The send worker: one thread per outgoing batch, which owns the batch's
// connection, its open file and its counters. It connects (resolving a typed
// computer name first), writes the transfer stream in pieces of
// TRANSFER_PIECE_SIZE, reads the receiver's reply meanwhile and after the
// last byte, and reports to the main window only by posted messages
// (transfer/send_files.h), the last of which is WM_SEND_DONE.
#include <memory>

#include "transfer/outgoing_batch.h"

// Send worker thread: the whole life of one batch.
void RunSendWorker(std::shared_ptr<OutgoingBatch> batch);
