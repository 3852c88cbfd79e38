// Any bytes as a request, as names in the list and as a requested name: the
// parsing never fails, a range never reaches outside its file, and the page
// keeps every name as text and every link leading back to its own entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "http/http_format.h"

namespace {

// Aborts so that the fuzzer records a crash; unlike assert, it stays active when NDEBUG is
// defined.
void Require(bool condition)
{
    if (!condition) std::abort();
}

// Splits the input at NUL bytes into list entries.
std::vector<std::string> EntriesOf(const std::string& data)
{
    std::vector<std::string> entries;
    std::string::size_type start = 0;
    // start may equal the size, so input ending in NUL yields a final empty entry: "a\0b\0" gives
    // "a", "b" and "". Empty input gives one empty entry, and at most 16 entries are taken.
    while (start <= data.size() && entries.size() < 16) {
        const std::string::size_type end = data.find('\0', start);
        entries.push_back(data.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entries;
}

// Copies up to the first eight input bytes into an integer in host byte order; bytes not filled
// stay zero.
uint64_t Number(const uint8_t* data, size_t size)
{
    uint64_t value = 0;
    std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
    return value;
}

void CheckRequestParts(const std::string& input)
{
    size_t headLength = 0;
    const RequestProgress progress = CheckRequest(input, &headLength);
    if (progress == RequestProgress::Complete) {
        // A complete head ends with its blank line and lies within both the input and the size
        // limit.
        Require(headLength >= 2 && headLength <= input.size() && headLength <= static_cast<size_t>(HTTP_MAX_REQUEST));
        const std::string end = input.substr(headLength - 2, 2);
        // The blank line is LF LF, or CRLF after an LF, as in CheckRequest's own tests.
        Require(end == "\n\n" || (end == "\r\n" && headLength >= 3 && input[headLength - 3] == '\n'));
    }
    // TooLong is reported only once at least HTTP_MAX_REQUEST bytes have arrived.
    Require(progress != RequestProgress::TooLong || input.size() >= static_cast<size_t>(HTTP_MAX_REQUEST));

    // The request text ends at its first NUL, as the server reads it.
    const std::string request = input.substr(0, input.find('\0'));
    const std::string path = ExtractRequestPath(request);
    // The path is a piece of the request, or else the default "/".
    Require(path.size() <= request.size() || path == "/");
    // Only a GET or HEAD request yields a path other than "/".
    Require(request.find("GET ") != std::string::npos || IsHeadRequest(request) || path == "/");
    std::string value;
    for (const char* name : {"Range", "If-Range"}) {
        if (FindHeader(request, name, &value)) {
            // Header values are a single line with no spaces left at either end.
            Require(value.find('\n') == std::string::npos);
            Require(value.empty() || (value.front() != ' ' && value.back() != ' '));
        }
    }
}

void CheckRange(const std::string& request, int64_t size)
{
    std::string range;
    const bool hasRange = FindHeader(request, "Range", &range);
    const RangeChoice choice = ChooseRange(hasRange, range, true, size);
    switch (choice.kind) {
    case RangeKind::Whole: Require(choice.first == 0 && choice.length == size); break;
    case RangeKind::Partial:
        // Written as first <= size - length so that the check itself cannot overflow.
        Require(choice.first >= 0 && choice.length >= 1 && choice.first <= size - choice.length);
        break;
    case RangeKind::Unsatisfiable: Require(choice.length == 0); break;
    }
    // The request text is passed as the file name, and a fixed tag and dates fill the rest; any
    // header must end with its blank line.
    const DownloadInfo info{size, request, ContentTypeFor(request), MakeEntityTag(size, 1), FormatHttpDate(0),
                            FormatHttpDate(1)};
    const std::string header = BuildDownloadHeader(info, choice);
    Require(header.size() >= 4 && header.compare(header.size() - 4, 4, "\r\n\r\n") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckRequestParts(input);
    // Shifting right by two keeps the size below 2^62, so it is never negative as an int64_t.
    CheckRange(input.substr(0, input.find('\0')), static_cast<int64_t>(Number(data, size) >> 2));
    // Any tick count gives a date of at least 29 characters, the length of the fixed HTTP date
    // form.
    Require(FormatHttpDate(UnixSecondsFromFileTime(Number(data, size))).size() >= 29);
    // Called only so that any input runs through them; the results are not checked.
    IfRangeMatches(input, MakeEntityTag(static_cast<int64_t>(size), size), FormatHttpDate(static_cast<int64_t>(size)));
    ContentTypeFor(input);

    const std::string requested = RequestedName(ExtractRequestPath(input.substr(0, input.find('\0'))));
    const std::vector<std::string> entries = EntriesOf(input);
    std::vector<ListedFile> files;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Some names have an ANSI form of their own, some none; some folders hold the same name twice.
        const std::string bare = entries[i];
        // The key's folder is i % 4, so entries 4 apart with the same bare name share a path;
        // sizes start at -1, an unmeasured file.
        files.push_back(ListedFile{bare, i % 3 == 0 ? std::string() : i % 3 == 1 ? bare : bare + "\xC3\xA9",
                                   EntryKey(std::to_string(i % 4) + "\\" + bare), static_cast<int64_t>(i) - 1});
    }
    const int found = FindRequestedFile(files, requested);
    // A match must lie in the list or be -1, and must be explained by one of the ways a name can
    // be asked for; 17 is a 16-digit key plus its slash.
    Require(found >= -1 && found < static_cast<int>(files.size()));
    if (found >= 0) {
        const ListedFile& file = files[static_cast<size_t>(found)];
        const std::string decoded = PercentDecode(requested);
        Require(file.utf8Name == decoded || file.legacyName == decoded || file.legacyName == requested ||
                requested.compare(0, 17, file.key + "/") == 0);
    }
    std::string value;
    IsNotModified(input, MakeEntityTag(static_cast<int64_t>(size), 1), static_cast<int64_t>(Number(data, size) >> 8),
                  static_cast<int64_t>(Number(data, size) >> 4));
    int64_t seconds = 0;
    // Any date that ParseHttpDate accepts lies within these bounds.
    if (ParseHttpDate(input, &seconds)) Require(seconds >= -62167219200LL && seconds < 253402300800LL);

    const std::string page = BuildPageBody(PageTexts{input, input}, files);
    // find returns the first occurrence, so the 19 characters of closing tags must appear only at
    // the very end; escaped input cannot add another copy.
    Require(page.find("</ul></body></html>") == page.size() - 19);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& shown = files[i].utf8Name;
        Require(HtmlEscape(shown).find_first_of("<>\"'") == std::string::npos);
        const std::string link = PageLink(files, i);
        // No entry's link is the page path, not even for a file named index.html.
        Require(!IsPagePath(link));
        // The link leads to this entry, or to one of the same name and path.
        const int linked = FindRequestedFile(files, RequestedName(link));
        // An entry with an empty UTF-8 name has nothing to check.
        if (!shown.empty()) {
            Require(linked >= 0);
            const ListedFile& target = files[static_cast<size_t>(linked)];
            Require(target.utf8Name == shown && target.key == files[i].key);
        }
    }
    return 0;
}
