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

// Adding files to the file list (Open dialog or a drop).
extern const char TXT_TOO_MANY_FILES[];         // too many files chosen, add them in several goes

// Message boxes.
extern const char TXT_NOTICE_TITLE[];           // notice
extern const char TXT_ERROR_TITLE_CN[];         // error
extern const char TXT_TRANSFER_COMPLETE[];      // file transfer complete!
extern const char TXT_CHOOSE_TARGET[];          // please choose the target device
extern const char TXT_CHOOSE_FILES[];           // please choose the files to send
extern const char TXT_CONNECT_FAILED[];         // connecting failed, is the target online?

// A batch that did not arrive whole.
extern const char TXT_RECEIVE_INCOMPLETE_FORMAT[];    // transfer incomplete: of the batch's %u files %u arrived whole
extern const char TXT_RECEIVE_BROKEN_FORMAT[];        // cause: the connection broke during file no. %u (%s: its name)
extern const char TXT_RECEIVE_SILENT_FORMAT[];        // cause: during file no. %u (%s) the sender sent nothing for %u s
extern const char TXT_RECEIVE_WRITE_FAILED_FORMAT[];  // cause: file no. %u (%s) could not be written (disk full or no right)
extern const char TXT_RECEIVE_NAME_UNSTORABLE_FORMAT[];  // cause: the name "%s" of file no. %u cannot be stored here: %s (why)
extern const char TXT_RECEIVE_NAME_UNDECODABLE_FORMAT[];  // cause: the name of file no. %u is no valid text, cannot be stored
extern const char TXT_RECEIVE_EXISTING_KEPT[];        // the unfinished file was deleted, an existing one of its name kept
extern const char TXT_RECEIVE_RENUMBERED_FORMAT[];    // %u files named as an earlier file of the batch got a number, e.g. (2)
extern const char TXT_RECEIVE_YOU_STOPPED_FORMAT[];   // you stopped receiving at file no. %u (%s)
extern const char TXT_RECEIVE_SENDER_STOPPED_FORMAT[];  // the sender stopped this batch at file no. %u (%s)
extern const char TXT_RECEIVE_ARRIVED_FORMAT[];       // of the batch's %u files %u arrived whole
// Why a name cannot be stored (the last %s of TXT_RECEIVE_NAME_UNSTORABLE_FORMAT).
extern const char TXT_NAME_PROBLEM_NO_NAME[];         // there is no file name
extern const char TXT_NAME_PROBLEM_DEVICE[];          // it is a device name the system reserves
extern const char TXT_NAME_PROBLEM_TRAILING[];        // the name ends in a dot or a blank
extern const char TXT_NAME_PROBLEM_FORBIDDEN[];       // the name holds \ / : * ? " < > | or a control character
extern const char TXT_NAME_PROBLEM_TOO_LONG[];        // the name is longer than this file system allows

// The outgoing batch (transfer/send_files.cpp, app/progress.cpp). Texts
// marked "+ name" are followed by a file's name, which the window adds as
// UTF-16; those marked "name +" follow one.
extern const char TXT_BTN_CANCEL[];                  // cancel (the Send button while a batch goes out; the incoming batch's window)
extern const char TXT_SEND_CONNECTING[];             // connecting...
extern const char TXT_SEND_WAITING_ANSWER[];         // waiting for the other side to accept...
extern const char TXT_SEND_WAITING_REPLY[];          // all sent, waiting for the other side to confirm...
extern const char TXT_BYTES_OF_TOTAL_FORMAT[];       // "%s / %s": bytes moved of a batch's bytes (either end)
extern const char TXT_SEND_REFUSED[];                // not delivered: the receiver refused this batch
extern const char TXT_SEND_EMPTY_BATCH_UNCONFIRMED[];  // maybe delivered, unconfirmed: a receiver without replies closed after a batch of empty files
extern const char TXT_SEND_PROBABLY_REFUSED[];       // not delivered: the receiver dropped the connection before taking data, probably a refusal
extern const char TXT_SEND_STOPPED_AT_FORMAT[];      // the batch stopped at file no. %u " + name
extern const char TXT_SEND_NAME_END[];               // name + the closing quote
extern const char TXT_SEND_RECEIVER_STOPPED[];       // name + : the receiver stopped it. Cause:
extern const char TXT_SEND_CAUSE_CANCELLED[];        // the receiving user cancelled
extern const char TXT_SEND_CAUSE_CLOSING[];          // the receiving program was closed
extern const char TXT_SEND_CAUSE_WRITE_FAILED[];     // the receiver cannot write the file (disk full or no right)
extern const char TXT_SEND_CAUSE_NAME_UNSTORABLE[];  // the name cannot be stored on the receiver
extern const char TXT_SEND_CAUSE_STREAM_ENDED[];     // the receiver saw the data end early
extern const char TXT_SEND_CAUSE_SILENT_FORMAT[];    // no data reached the receiver for %u s
extern const char TXT_SEND_CAUSE_UNKNOWN[];          // the receiver gave no cause
extern const char TXT_SEND_FILES_STORED_FORMAT[];    // the %u files before it were stored
extern const char TXT_SEND_USER_STOPPED[];           // name + : you cancelled the sending
extern const char TXT_SEND_USER_STOPPED_ALL_SENT[];  // you cancelled: all was sent but the receiver has not confirmed
extern const char TXT_SEND_FILE_CHANGED[];           // name + : it changed while being sent, the batch stopped
extern const char TXT_SEND_FILE_UNREADABLE[];        // name + : it could no longer be read, the batch stopped
extern const char TXT_SEND_BROKEN_AT[];              // name + : the connection broke
extern const char TXT_SEND_RECEIVER_SILENT_FORMAT[]; // name + : the receiver took no data for %u s
extern const char TXT_SEND_BROKEN_AFTER_ALL[];       // all sent, the connection broke before the receiver confirmed
extern const char TXT_SEND_NO_CONFIRMATION_FORMAT[]; // all sent, the receiver did not confirm within %u s
extern const char TXT_SEND_SETUP_FAILED_FORMAT[];    // a network call failed (error code %u), nothing more is sent
extern const char TXT_SEND_THREAD_FAILED[];          // the sending thread could not be started, nothing was sent
extern const char TXT_UNREADABLE_SOME_FORMAT[];      // %u of the chosen files cannot be read, not sent: (names follow)
extern const char TXT_UNREADABLE_SEND_REST_FORMAT[]; // send the other %u files?
extern const char TXT_UNREADABLE_ALL[];              // none of the chosen files can be read, nothing is sent: (names follow)
extern const char TXT_NAMES_MORE_FORMAT[];           // ... and %u more
extern const char TXT_CLOSE_WHILE_BATCH[];           // a batch is under way: closing stops it; close anyway?

// Incoming request window.
extern const char TXT_RECEIVE_CAPTION[];        // receive files
extern const char TXT_RECEIVE_TITLE_BEFORE[];   // "from " (ends with one blank)
extern const char TXT_RECEIVE_TITLE_AFTER[];    // " file transfer request" (starts with one blank)
extern const char TXT_LABEL_SENDER[];           // "sender: "
extern const char TXT_LABEL_FILE_LIST[];        // "file list:"
extern const char TXT_BTN_YES[];                // yes
extern const char TXT_BTN_NO[];                 // no
extern const char TXT_OFFER_TOTAL_FORMAT[];     // %u files in all, %s (the total size)
extern const char TXT_OFFER_MARK_REPLACES[];    // replaces (beside a name that replaces a file in Received)
extern const char TXT_OFFER_MARK_UNSTORABLE[];  // cannot be stored (beside a name that cannot)
extern const char TXT_OFFER_SENT_AS[];          // "name sent: " (before the offered name where it differs)
extern const char TXT_OFFER_REPLACES_FORMAT[];  // %u files will replace files of the same name in Received
extern const char TXT_OFFER_UNSTORABLE_FORMAT[];  // %u names cannot be stored here; receiving stops at the first
extern const char TXT_OFFER_WITHDRAWN_FORMAT[];  // %s (the sender's address) withdrew the request
extern const char TXT_SIZE_BYTES_FORMAT[];      // %u bytes
extern const char TXT_SIZE_UNITS_FORMAT[];      // "%.*f %s": a size in one of the units below
extern const char* const TXT_SIZE_UNITS[];      // KB, MB, GB, TB, PB, EB (each 1024 of the one before)
extern const unsigned TXT_SIZE_UNIT_COUNT;
extern const char TXT_PARTIAL_FOLDER_FORMAT[];  // "~being received %lu-%lu": the folder of a batch's unfinished files

// The incoming batch's window.
extern const char TXT_INCOMING_TITLE_FORMAT[];  // receiving files from %s
extern const char TXT_INCOMING_FILE_FORMAT[];   // file %u of %u: %s (its name)
extern const char TXT_INCOMING_WAITING[];       // waiting for data...
extern const char TXT_RECEIVE_SETUP_FAILED_FORMAT[];  // cannot receive files: %s failed (error code %d)

// Download page.
extern const char TXT_PAGE_HEADING[];           // file list
extern const char TXT_SIZE_BYTES[];             // "B", bytes: the units of file sizes beside the names
extern const char TXT_PAGE_DOWNLOAD[];          // save: the link beside a file the browser shows
extern const char TXT_PAGE_BACK[];              // back to the file list
extern const char TXT_PAGE_NOT_FOUND[];         // this file cannot be found
extern const char TXT_PAGE_NOT_FOUND_DETAIL[];  // no listed file has this link: taken off the list, or the link is wrong
extern const char TXT_PAGE_UNREADABLE[];        // this file cannot be read
extern const char TXT_PAGE_UNREADABLE_DETAIL[]; // it is listed, but moved, deleted or cannot be opened
extern const char TXT_PAGE_BAD_REQUEST[];       // invalid request
extern const char TXT_PAGE_BAD_REQUEST_DETAIL[];// the browser's request was cut off or too long

// The window with the page's address as a QR code (a click on the address line).
extern const char TXT_QR_TITLE[];               // scan to open the download page
extern const char TXT_QR_HINT[];                // scan the code with a phone on the same network to open the page

// Share publishing (the SMB delivery button).
extern const wchar_t TXT_SHARE_REMARK[];          // created by the file transfer tool (UTF-16: the share record is wide)
extern const char TXT_SMB_LINKED_FORMAT[];        // linked %u files into %s
extern const char TXT_SMB_LINKED_SOME_FORMAT[];   // of %u files only %u were linked: %s (the cause)
extern const char TXT_SMB_LINKED_NONE_FORMAT[];   // the files could not be linked: %s (the cause)
extern const char TXT_SMB_REPLACED_FORMAT[];      // %u files were replaced by a file of the same name chosen after them
extern const char TXT_SMB_NETWORK_PATH_FORMAT[];  // network path: \\%s\%s (computer, share)
extern const char TXT_SMB_SHARE_FAILED_FORMAT[];  // share %s is not available: %s (the cause)
extern const char TXT_SMB_FOLDER_FAILED_FORMAT[]; // cannot create the folder %s (error code %lu)
extern const char TXT_SMB_CAUSE_ADMIN[];          // administrator rights needed
extern const char TXT_SMB_CAUSE_SERVER_STOPPED[]; // the Server service is not running
extern const char TXT_SMB_CAUSE_NO_SHARES[];      // this system does not support network shares
extern const char TXT_SMB_CAUSE_NAME_TAKEN[];     // a share of this name publishes another folder
extern const char TXT_SMB_CAUSE_LINK_RIGHT[];     // no right to create symbolic links, run as administrator
extern const char TXT_SMB_CAUSE_NO_LINKS[];       // this system does not support symbolic links
extern const char TXT_SMB_CAUSE_CODE_FORMAT[];    // error code %lu

// The target box and the discovery port (discovery/, app/port_notice.cpp).
extern const char TXT_TARGET_MALFORMED_FORMAT[];     // "%s" is not a valid target: type an IPv4 address or a computer name
extern const char TXT_TARGET_NOT_FOUND_FORMAT[];     // computer "%s" not found (check the name, or type its address)
extern const char TXT_TYPED_TEXT_CUT[];              // "…": ends a typed text cut short in a box
extern const char TXT_DISCOVERY_NOT_STARTED[];       // device discovery could not start; typed targets still work
extern const char TXT_PORTS_TAKEN_FORMAT[];          // port %s taken: another copy may be running; this window still works, but:
extern const char TXT_PORT_LIST_SEPARATOR[];         // "、" between port numbers
extern const char TXT_PORT_CONSEQUENCE_BULLET[];     // line break and bullet before each consequence
extern const char TXT_PORT_CONSEQUENCE_DISCOVERY[];  // no devices found, nobody finds this one (typing a target works)
extern const char TXT_PORT_CONSEQUENCE_RECEIVE[];    // no files received
extern const char TXT_PORT_CONSEQUENCE_PAGE[];       // no download page
