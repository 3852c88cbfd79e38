#pragma once
// The download server on HTTP_PORT: one thread runs its socket loop, a few
// helper threads prepare its answers.

// Window thread, once at start-up: starts the server's loop thread, which
// starts the helpers. When the page cannot be served (the port is taken by
// another program or copy, or a socket or thread cannot be had), the loop
// posts WM_PORT_TAKEN (wParam HTTP_PORT) to the main window and ends; the
// rest of the program works on without the page.
void StartHttpServer();

// Window thread, at exit: tells the loop and its helpers to stop, closes
// every connection and waits until all of these threads have ended (within
// a second at most: a helper finishes the answer it prepares, which opens
// one file, or measures every listed file for the page). Does nothing when the server was never started or has stopped.
void StopHttpServer();
