#pragma once
// Where an announced name may be stored inside the Received folder. No platform include.
//
// A peer chooses the names of the files that it sends, so a name must never
// make the receiver write anywhere but a plain file directly inside the
// Received folder: not a folder above it, not a device, not an alternate
// data stream, not a name that Windows would silently change. Names are
// judged in UTF-16, as the file system stores them, once the header's bytes
// are decoded (app/wire_name.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Why a name cannot be stored; None when it can.
enum class NameProblem : uint8_t {
    None,
    Undecodable,         // the header's bytes spell no name
    NoName,              // nothing after the last separator, "." or ".."
    DeviceName,          // CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9, LPT1-9
    TrailingDotOrSpace,  // Windows would drop them and store another name
    ForbiddenCharacter,  // < > : " | ? * or a control character
    TooLong,             // longer than a name may be in the file system
};

// The most UTF-16 units a name may have (NTFS and FAT alike).
constexpr size_t MAX_STORED_NAME_LENGTH = 255;

struct StoredName {
    std::wstring name;  // the final component: what the file is stored as
    NameProblem problem = NameProblem::None;
};

// The final component of a decoded announced name (after its last '\\' or
// '/') and whether Windows stores it as given. A device name counts in any
// case, with any extension and with blanks before the extension; a ':'
// (a stream) is a forbidden character. Nothing decoded: Undecodable.
StoredName StoredNameFor(const std::optional<std::wstring>& announced);

// The name under which a later file of a batch is kept when an earlier file
// of the same batch already took `name`: the number before the extension, as
// Windows names copies ("report.txt", 2 -> "report (2).txt"; "README", 3 ->
// "README (3)"; ".profile", 2 -> ".profile (2)").
std::wstring NumberedName(const std::wstring& name, unsigned number);
