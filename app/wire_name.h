#pragma once
// File names as they travel in the transfer header. Any thread.
//
// A name that code page 936 can spell goes as its code page 936 bytes, byte
// for byte what copies that know nothing else send and expect. A character
// that code page 936 cannot spell goes in its GB 18030 four-byte form: GB
// 18030 extends code page 936 to all of Unicode, and its one- and two-byte
// forms are the code page 936 bytes.
#include <optional>
#include <string>

// The header bytes of a bare name (UTF-16).
std::string WireNameFromWide(const std::wstring& name);

// The UTF-16 name that header bytes spell: one- and two-byte sequences read
// as code page 936, four-byte sequences as GB 18030. Nothing when the bytes
// are no valid sequence.
std::optional<std::wstring> WideFromWireName(const std::string& bytes);
