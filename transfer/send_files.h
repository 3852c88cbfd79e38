#pragma once
// The sending side of a batch as the main window sees it. The batch itself
// is its send worker's (transfer/send_worker.h); the window thread holds the
// handle (id, stop flag, thread) and follows the worker's messages.
#include <winsock2.h>
#include <windows.h>

// The send worker's messages to the main window, posted. wParam: the batch's
// id (WM_SEND_DONE: and more, see PackSendOutcome); lParam: a plain number.
constexpr UINT WM_SEND_FIRST = WM_USER + 120;
constexpr UINT WM_SEND_STATE = WM_USER + 120;      // lParam: an OutgoingState (app/progress.h)
constexpr UINT WM_SEND_PROGRESS = WM_USER + 121;   // lParam: data bytes handed to the connection
constexpr UINT WM_SEND_CONNECTED = WM_USER + 122;  // lParam: the IPv4 address connected to, host order
constexpr UINT WM_SEND_DONE = WM_USER + 123;       // wParam, lParam: a packed SendOutcome (app/transfer_result.h)
constexpr UINT WM_SEND_LAST = WM_USER + 129;

// Window thread, the Send button while no batch goes out: checks the target
// and the selection, measures the files (asking about those that cannot be
// read) and starts a send worker.
void SendFiles();

// Window thread: whether an outgoing batch runs (from Send until its end is
// shown).
bool OutgoingBatchRunning();

// Window thread: asks the outgoing batch to stop (the Send button while it
// reads 取消, or the program closing); returns at once. The worker ends the
// connection within about a second and posts WM_SEND_DONE.
void StopOutgoingBatch();

// Window thread, at exit: waits for the send worker to leave (after
// StopOutgoingBatch, within about a second).
void JoinSendWorker();

// Window thread: one of the send worker's messages (WM_SEND_FIRST..WM_SEND_LAST).
LRESULT OnSendMessage(UINT message, WPARAM wParam, LPARAM lParam);
