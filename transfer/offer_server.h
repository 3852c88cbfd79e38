#pragma once
// The receiving side's server loop: one thread that listens on TCP_PORT,
// reads the headers of several connections at once over non-blocking
// sockets, queues the complete offers in the order they completed, shows
// them to the window thread one at a time, and starts the worker of an
// accepted batch. It also sends the replies of refused and withdrawn offers
// and drains what their senders still send before it closes them.
//
// No peer holds it: a connection has TRANSFER_SILENCE_TIMEOUT_S for its whole
// header, a bounded number are held at once (the oldest header still being
// read makes room for a new connection), and what they hold together is
// bounded too.
#include <cstdint>
#include <memory>

#include "transfer/incoming_offer.h"

// Setup steps of the server loop, in WM_RECEIVE_FAILED's wParam.
enum class ServerStep : uint8_t { Socket = 1, Bind, Listen, NonBlocking, WakeSocket, Poll, Thread };

// Window thread: starts the server loop's thread. False when no thread can
// be made (WM_RECEIVE_FAILED tells the user why).
bool StartOfferServer();

// Window thread, at exit: tells the loop to stop, which stops a running
// batch and answers the offers still waiting, and joins it (it joins the
// batch's worker first). Safe when the loop never started.
void StopOfferServer();

// Window thread: the user's answer to the offer on show.
void AnswerOffer(uint32_t offerId, bool accepted);

// Window thread: the offer on show, when it is offer `offerId`; null when it
// is gone (withdrawn, answered).
std::shared_ptr<const Offer> ShownOffer(uint32_t offerId);

// Window thread: the latest batch, running or ended, when it is batch
// `batchId` (null otherwise). Batches run one after another, and the next
// starts only after the window thread answered its offer, so the batch of a
// message is still the latest when the message is handled.
std::shared_ptr<IncomingBatch> PublishedBatch(uint32_t batchId);

// Window thread: whether a batch runs.
bool AnyBatchRunning();
