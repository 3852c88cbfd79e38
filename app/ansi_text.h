#pragma once
// Conversions of the system's narrow texts (the ANSI code page, 936 on the
// systems the texts are written for) for the places that need another form.
#include <string>

// UTF-16 of an ANSI text; bytes that are no character in the code page
// become the code page's default character. Empty for an empty text.
std::wstring AnsiToWide(const std::string& text);

// UTF-8 of an ANSI text; empty when it holds bytes that are no character.
std::string Utf8FromAnsi(const std::string& text);
