#pragma once
// A real main window inside the test process, built by the program's own
// window procedure, and a watcher that answers the message box it shows.
#include "app/shared_state.h"

#include <string>
#include <thread>

#include "app/main_window.h"

HWND CreateTestMainWindow();
void DestroyTestMainWindow();

// Dispatches this thread's waiting messages.
void PumpMessages();

// Waits on a thread of its own for the next message box owned by `owner`,
// notes its title and text, and presses OK.
class MessageBoxWatcher {
public:
    explicit MessageBoxWatcher(HWND owner);
    ~MessageBoxWatcher();
    bool seen() const { return seen_; }
    std::string title() const { return title_; }
    std::string text() const { return text_; }

private:
    std::thread thread_;
    bool seen_ = false;
    std::string title_, text_;
};
