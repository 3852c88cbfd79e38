#pragma once
// File names as they travel in the transfer header. Any thread.
//
// A name that code page 936 can spell goes as its code page 936 bytes, byte
// for byte what copies that know nothing else send and expect. A character
// that code page 936 cannot spell goes in its GB 18030 four-byte form: GB
// 18030 extends code page 936 to all of Unicode, and its one- and two-byte
// forms are the code page 936 bytes (app/wire_name_codec.h has the rules,
// with the few codes where the two disagree).
#include <optional>
#include <string>

// The header bytes of a bare name (UTF-16); nothing when the name holds an
// unpaired surrogate, which is no character and has no form on the wire
// (Windows file names may hold one). Empty for an empty name.
std::optional<std::string> ExactWireNameFromWide(const std::wstring& name);

// The header bytes of a bare name, where each unpaired surrogate goes as '?':
// a character Windows forbids in names, so a receiver refuses that one file
// as a name it cannot store rather than storing it under another name. (With
// Windows' code page 936 every character has a form; were one without, the
// name would go empty, which a receiver refuses too.)
std::string WireNameFromWide(const std::wstring& name);

// The UTF-16 name that header bytes spell: one- and two-byte sequences read
// as code page 936, four-byte sequences as GB 18030. Nothing when the bytes
// are no name a sender makes (app/wire_name_codec.h says which). The names
// that copies knowing only code page 936 send read as the system's code page
// 936 reads them.
std::optional<std::wstring> WideFromWireName(const std::string& bytes);
