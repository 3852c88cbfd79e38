#pragma once
// The worker of an accepted batch: reads the batch's data off its connection
// in pieces of TRANSFER_PIECE_SIZE and stores each file under its final name
// once all of it is there (transfer/partial_file.h), then tells the sender
// how the batch ended (transfer/batch_reply.h).
#include <winsock2.h>

#include <functional>
#include <memory>
#include <vector>

#include "transfer/batch_reply.h"
#include "transfer/incoming_offer.h"

// Called on the worker's thread as it ends, with the connection when it
// still needs its closing (the reply is sent and the sending side shut: what
// the sender still sends is to be drained and the socket closed), or with
// INVALID_SOCKET when the worker closed it itself.
using BatchEnded = std::function<void(SOCKET connection)>;

// Sends `reply` on `connection` and shuts its sending side, so that the
// reply is followed by an orderly end (see transfer/batch_reply.h). Any
// thread that owns the connection.
void SendReplyAndShut(SOCKET connection, const BatchReply& reply);

// Body of the worker's thread. Owns `connection` (non-blocking) and the
// batch's files; `readAhead` holds the data that came with the header or
// while the request waited (at most TRANSFER_PIECE_SIZE bytes). Counts into
// `batch`, posts WM_RECEIVE_PROGRESS paced to the screen, publishes the
// outcome in `batch`, posts WM_RECEIVE_BATCH_ENDED and calls `ended`. Stops
// within a piece or a poll slice of `batch->stop` being set.
void ReceiveBatch(const std::shared_ptr<IncomingBatch>& batch, SOCKET connection, std::vector<char> readAhead,
                  const BatchEnded& ended);
