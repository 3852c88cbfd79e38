#pragma once
// Names shortened to fit a column, so that what a file is stays in sight.
// No platform include: the window hands in how wide a text draws.
#include <functional>
#include <string>

// The width in pixels that a text takes as the window draws it.
using TextWidth = std::function<int(const std::wstring&)>;

// `name` as it fits into `width` pixels: whole when it fits; otherwise its
// start and its end with an ellipsis between, cut in the middle, where the
// end always keeps the extension (from the last dot on) and a few characters
// before it. A name cannot then hide what it is behind a long middle
// ("invoice.pdf" + 60 blanks + ".exe" still ends in ".exe"). Only when not
// even the extension fits does the start go too ("…" and as much of the end
// as fits). A surrogate pair is never cut.
std::wstring ShortenInMiddle(const std::wstring& name, int width, const TextWidth& measure);
