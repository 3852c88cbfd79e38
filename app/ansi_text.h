#pragma once
// Conversions between the program's text forms: the texts of app/texts.cpp
// (code page 936 bytes), the system's ANSI code page (936 on the systems the
// texts are written for), UTF-16 (names, paths, Unicode controls) and UTF-8
// (the download page). Any thread.
#include <string>

// UTF-16 of an ANSI text; bytes that are no character in the code page
// become the code page's default character. Empty for an empty text.
std::wstring AnsiToWide(const std::string& text);

// The ANSI form of a UTF-16 text; characters the code page cannot spell
// become its default character. Only for places not yet made wide.
std::string AnsiFromWide(const std::wstring& text);

// UTF-8 of an ANSI text; empty when it holds bytes that are no character.
std::string Utf8FromAnsi(const std::string& text);

// UTF-16 of one of the program's texts (code page 936 bytes, whatever the
// system's ANSI code page), to show it beside names in a Unicode control.
std::wstring WideFromCp936(const std::string& text);

// UTF-8 of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(const std::wstring& text);

// UTF-16 of a UTF-8 text; empty when it is no valid UTF-8.
std::wstring WideFromUtf8(const std::string& text);
