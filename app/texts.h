#pragma once
// Every text that a user can see, kept once. texts.cpp is compiled from a
// copy that spells each literal as code page 936 bytes, so each of these
// arrays holds the bytes that the ANSI window functions expect.

// Start-up failures (shown before anything else works, in plain English).
extern const char TXT_ERROR_TITLE[];            // "Error"
extern const char TXT_WSASTARTUP_FAILED[];      // "WSAStartup failed"
extern const char TXT_REGISTERCLASS_FAILED[];   // "RegisterClass failed"
extern const char TXT_CREATEWINDOW_FAILED[];    // "CreateWindow failed"

// Main window.
extern const char TXT_MAIN_TITLE[];             // file transfer - sender
extern const char TXT_LABEL_FILES[];            // files
extern const char TXT_BTN_ADD_FILES[];          // add files
extern const char TXT_LABEL_TARGET[];           // target
extern const char TXT_SPEED_IDLE[];             // speed: 0.0 MB/s
extern const char TXT_SPEED_FORMAT[];           // speed: %.2f MB/s
extern const char TXT_HTTP_ADDRESS_FORMAT[];    // HTTP download address: http://%s:%d/
extern const char TXT_BTN_SEND[];               // send
extern const char TXT_BTN_SMB[];                // SMB delivery
extern const char TXT_OPEN_FILTER[];            // "All Files\0*.*\0" (sizeof includes the final NUL)
extern const unsigned TXT_OPEN_FILTER_SIZE;

// Message boxes.
extern const char TXT_NOTICE_TITLE[];           // notice
extern const char TXT_ERROR_TITLE_CN[];         // error
extern const char TXT_TRANSFER_COMPLETE[];      // file transfer complete!
extern const char TXT_CHOOSE_TARGET[];          // please choose the target device
extern const char TXT_CHOOSE_FILES[];           // please choose the files to send
extern const char TXT_SOCKET_FAILED[];          // creating the socket failed
extern const char TXT_CONNECT_FAILED[];         // connecting failed, is the target online?

// Incoming request window.
extern const char TXT_RECEIVE_CAPTION[];        // receive files
extern const char TXT_RECEIVE_TITLE_BEFORE[];   // "from " (ends with one blank)
extern const char TXT_RECEIVE_TITLE_AFTER[];    // " file transfer request" (starts with one blank)
extern const char TXT_LABEL_SENDER[];           // "sender: "
extern const char TXT_LABEL_FILE_LIST[];        // "file list:"
extern const char TXT_BTN_YES[];                // yes
extern const char TXT_BTN_NO[];                 // no

// Download page.
extern const char TXT_PAGE_HEADING[];           // file list
