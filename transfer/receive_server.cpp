// The receiving side on the window thread: the messages of the server loop
// and the batch's worker become the request window, the incoming batch's
// window and the boxes that end a batch.
#include "transfer/receive_server.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/ansi_text.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "transfer/incoming_window.h"
#include "transfer/offer_server.h"
#include "transfer/partial_file.h"
#include "transfer/receive_dialog.h"

namespace {

// The offer last shown and how it was answered (window thread): a sender
// that goes away after a Yes, before its batch started, is still reported.
std::shared_ptr<const Offer> s_lastOffer;
bool s_lastOfferAccepted = false;

void ShowWithdrawnNotice(const Offer& offer)
{
    char text[256];
    std::snprintf(text, sizeof text, TXT_OFFER_WITHDRAWN_FORMAT, offer.senderAddress.c_str());
    MessageBoxA(g_hMainWnd, text, TXT_NOTICE_TITLE, MB_OK | MB_ICONINFORMATION);
}

// WM_RECEIVE_OFFER: the request window, until it is answered or withdrawn.
void OnOffer(uint32_t offerId)
{
    const std::shared_ptr<const Offer> offer = ShownOffer(offerId);
    if (!offer) return;  // its sender went away before it could be shown
    s_lastOffer = offer;
    s_lastOfferAccepted = false;
    const RequestAnswer answer = ShowRequestWindow(offer);
    // Gone with the main window: the program closes, and StopReceiving
    // refuses this offer (before the server could show the next).
    if (!IsWindow(g_hMainWnd)) return;
    if (answer == RequestAnswer::Withdrawn) {
        ShowWithdrawnNotice(*offer);
        return;
    }
    s_lastOfferAccepted = answer == RequestAnswer::Accepted;
    AnswerOffer(offerId, s_lastOfferAccepted);
}

// WM_RECEIVE_WITHDRAWN: the sender of the offer on show went away.
void OnWithdrawn(uint32_t offerId)
{
    // The request loop, once it returns, tells the user.
    if (CloseRequestWindow(offerId)) return;
    if (s_lastOffer && s_lastOffer->id == offerId && s_lastOfferAccepted) ShowWithdrawnNotice(*s_lastOffer);
}

// The box's text with the name of the file the batch stopped at in place of NAME_MARK.
std::wstring WithName(const std::string& text, const Offer& offer, uint32_t fileIndex)
{
    std::wstring wide = WideFromCp936(text);
    const size_t mark = wide.find(static_cast<wchar_t>(NAME_MARK));
    if (mark == std::wstring::npos) return wide;
    const std::wstring name = fileIndex < offer.files.size() ? DisplayedName(offer.files[fileIndex]) : std::wstring();
    return wide.replace(mark, 1, name);
}

// WM_RECEIVE_BATCH_ENDED: the batch's window goes, and a box says how it ended.
void OnBatchEnded(uint32_t batchId)
{
    CloseIncomingWindow(batchId);
    const std::shared_ptr<IncomingBatch> batch = PublishedBatch(batchId);
    if (!batch) return;
    ReceiveOutcome outcome;
    {
        std::lock_guard<std::mutex> guard(batch->lock);
        if (!batch->ended) return;
        outcome = batch->outcome;
    }
    if (outcome.end == ReceiveEnd::ReceiverClosing) return;  // the program is closing
    const ReceiveBox box = ReceiveBoxFor(outcome);
    const std::wstring text = WithName(box.text, *batch->offer, outcome.filesStored);
    MessageBoxW(g_hMainWnd, text.c_str(), WideFromCp936(box.title).c_str(),
                MB_OK | (box.fault ? MB_ICONERROR : outcome.end == ReceiveEnd::Stored ? 0 : MB_ICONINFORMATION));
}

const char* StepName(ServerStep step)
{
    switch (step) {
    case ServerStep::Socket:
        return "socket";
    case ServerStep::Bind:
        return "bind";
    case ServerStep::Listen:
        return "listen";
    case ServerStep::NonBlocking:
        return "ioctlsocket";
    case ServerStep::WakeSocket:
        return "wake socket";
    case ServerStep::Poll:
        return "WSAPoll";
    default:
        return "thread";
    }
}

void OnServerFailure(ServerStep step, int error)
{
    char text[256];
    std::snprintf(text, sizeof text, TXT_RECEIVE_SETUP_FAILED_FORMAT, StepName(step), error);
    MessageBoxA(g_hMainWnd, text, TXT_ERROR_TITLE_CN, MB_OK | MB_ICONERROR);
}

}  // namespace

void StartTCPServer()
{
    FixReceivedFolder();
    StartOfferServer();
}

bool IncomingBatchRunning() { return AnyBatchRunning(); }

void StopReceiving()
{
    RefuseRequestWindow();
    StopOfferServer();
}

LRESULT OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const uint32_t id = static_cast<uint32_t>(wParam);
    switch (message) {
    case WM_RECEIVE_OFFER:
        OnOffer(id);
        break;
    case WM_RECEIVE_WITHDRAWN:
        OnWithdrawn(id);
        break;
    case WM_RECEIVE_BATCH_STARTED:
        if (const std::shared_ptr<IncomingBatch> batch = PublishedBatch(id)) OpenIncomingWindow(batch);
        break;
    case WM_RECEIVE_PROGRESS:
        ShowIncomingProgress(id, static_cast<uint64_t>(lParam));
        break;
    case WM_RECEIVE_BATCH_ENDED:
        OnBatchEnded(id);
        break;
    case WM_RECEIVE_FAILED:
        OnServerFailure(static_cast<ServerStep>(wParam), static_cast<int>(lParam));
        break;
    default:
        break;
    }
    return 0;
}
