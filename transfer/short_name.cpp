#include "transfer/short_name.h"

#include <algorithm>

namespace {

const wchar_t ELLIPSIS[] = L"\u2026";

// An extension longer than this is no extension a user knows by sight; the
// end is then kept at this length.
constexpr size_t LONGEST_KEPT_EXTENSION = 16;
// Characters before the extension kept with it, when there is room: they
// show what stands at the end, such as blanks in front of ".exe".
constexpr size_t CONTEXT_BEFORE_EXTENSION = 4;

bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// `at` moved back off the second half of a surrogate pair.
size_t CutBefore(const std::wstring& name, size_t at)
{
    return at > 0 && at < name.size() && IsLowSurrogate(name[at]) ? at - 1 : at;
}

// Where the extension starts; npos when the name has none (or one too long
// to be one).
size_t ExtensionStart(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    const bool hasExtension = dot != std::wstring::npos && dot > 0 && name.size() - dot <= LONGEST_KEPT_EXTENSION;
    return hasExtension ? dot : std::wstring::npos;
}

std::wstring Joined(const std::wstring& name, size_t headEnd, size_t tailStart)
{
    return name.substr(0, headEnd) + ELLIPSIS + name.substr(tailStart);
}

// The longest start that fits before the ellipsis and the end from
// `tailStart` on; -1 when not even the ellipsis and the end fit.
long LongestHead(const std::wstring& name, size_t tailStart, int width, const TextWidth& measure)
{
    if (measure(Joined(name, 0, tailStart)) > width) return -1;
    size_t fits = 0;
    size_t tooLong = tailStart + 1;
    while (tooLong - fits > 1) {
        const size_t middle = fits + (tooLong - fits) / 2;
        if (measure(Joined(name, CutBefore(name, middle), tailStart)) <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    return static_cast<long>(CutBefore(name, fits));
}

}  // namespace

std::wstring ShortenInMiddle(const std::wstring& name, int width, const TextWidth& measure)
{
    if (measure(name) <= width) return name;
    const size_t extension = ExtensionStart(name);
    // The end that must stay: the extension, or the last few characters of a
    // name without one.
    const size_t keptEnd = extension != std::wstring::npos
                               ? extension
                               : CutBefore(name, name.size() - std::min(name.size(), LONGEST_KEPT_EXTENSION / 2));
    // With a few characters before the extension when a start still fits
    // beside them; otherwise the extension alone.
    if (extension != std::wstring::npos) {
        const size_t withContext = CutBefore(name, keptEnd - std::min(keptEnd, CONTEXT_BEFORE_EXTENSION));
        const long headWithContext = LongestHead(name, withContext, width, measure);
        if (headWithContext > 0) return Joined(name, static_cast<size_t>(headWithContext), withContext);
    }
    const long head = LongestHead(name, keptEnd, width, measure);
    if (head >= 0) return Joined(name, static_cast<size_t>(head), keptEnd);
    // Not even the extension fits: as much of the end as does.
    size_t tailStart = keptEnd;
    while (tailStart < name.size() && measure(Joined(name, 0, tailStart)) > width)
        tailStart += tailStart + 1 < name.size() && IsLowSurrogate(name[tailStart + 1]) ? 2 : 1;
    return Joined(name, 0, tailStart);
}
