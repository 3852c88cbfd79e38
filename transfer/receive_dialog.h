#pragma once
// The request window of an incoming batch: who sends, each file under the
// name it will be stored as (with the name as sent where the two differ),
// its size, whether it replaces a file in Received or cannot be stored, the
// batch's total, Yes and No. Window thread only.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "transfer/incoming_offer.h"

// Control IDs of the request window.
constexpr int ID_OFFER_LIST = 1001;
constexpr int ID_OFFER_MARKS = 1002;

enum class RequestAnswer { Accepted, Refused, Withdrawn };

// Shows the request window for `offer`, owned by the main window (which is
// disabled meanwhile), and runs a loop of its own until the user answers
// (Yes or Enter; No, Escape or closing it), the window goes with the main
// window (refused), or CloseRequestWindow closes it (withdrawn). A quit
// message taken by the loop is posted again for the main loop.
RequestAnswer ShowRequestWindow(const std::shared_ptr<const Offer>& offer);

// Closes the request window of offer `offerId` when it is open: its sender
// went away. True when it was open.
bool CloseRequestWindow(uint32_t offerId);

// Closes the request window, if one is open, as refused (the program closes).
void RefuseRequestWindow();
