#pragma once
// Where an announced name may be stored inside the Received folder. No platform include.
//
// A peer chooses the names of the files that it sends, so a name must never
// make the receiver write anywhere but a plain file directly inside the
// Received folder: not a folder above it, not a device, not an alternate
// data stream, not a name that Windows would silently change.
#include <optional>
#include <string>

// The final component of an announced name (after its last '\\' or '/'),
// when it is a name that Windows stores as given. Nothing when that
// component is empty, "." or "..", a device name (CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM1-COM9, LPT1-LPT9, in any case, with any extension or
// trailing blanks), holds a ':' (stream), a character that Windows forbids in
// names (< > " | ? * and control characters) or ends in a dot or a blank.
// Such a name is treated as one that cannot be opened in the Received folder.
std::optional<std::string> ReceivedFileName(const std::string& announced);

// The name under which a later file of a batch is kept when an earlier file
// of the same batch already took `name`: the number before the extension, as
// Windows names copies ("report.txt", 2 -> "report (2).txt"; "README", 3 ->
// "README (3)"; ".profile", 2 -> ".profile (2)").
std::string NumberedName(const std::string& name, unsigned number);

