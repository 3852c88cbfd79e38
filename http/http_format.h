#pragma once
// The download server's request parsing and answers, kept free of any
// platform call so that they can be tested and fuzzed on their own. Every
// function here works on its arguments alone, on any thread.
#include <cstdint>
#include <string>
#include <vector>

// A request's head (request line, headers and the blank line that ends
// them) may take this many bytes; a longer one is refused.
constexpr int HTTP_MAX_REQUEST = 8192;

// --- requests ---------------------------------------------------------------

enum class RequestProgress {
    Incomplete,  // no blank line yet, and room for one
    Complete,    // the head ends within the bound
    TooLong,     // HTTP_MAX_REQUEST bytes hold no blank line
};

// Whether `received` (everything the client sent so far) holds a whole
// request head. A blank line is CR LF CR LF or, from clients that end lines
// with LF alone, LF LF. On Complete, `headLength` is set to the length of the
// head including its blank line; bytes after it (a body) are not part of it.
RequestProgress CheckRequest(const std::string& received, size_t* headLength);

// HEAD asks for the headers that GET would give, without the body.
bool IsHeadRequest(const std::string& request);

// The request path: the text between the first space of the request and the
// next space, when the request contains "GET " anywhere or starts with
// "HEAD ", and that second space exists; "/" otherwise. Nothing is decoded
// and a query part stays in place.
std::string ExtractRequestPath(const std::string& request);

// The value of the first header line called `name` (compared without regard
// to case), with the blanks around it removed; false when there is none.
// The request line itself is never taken for a header.
bool FindHeader(const std::string& request, const char* name, std::string* value);

// "/" and "/index.html" ask for the page; every other path asks for a file.
bool IsPagePath(const std::string& path);

// The name that a file request asks for: the path without its first
// character (empty for an empty path).
std::string RequestedName(const std::string& path);

// --- names and the page -------------------------------------------------------

// Every byte except the unreserved ASCII ones (letters, digits, "-._~") as
// %XX, so that a name of any bytes makes a link that every browser sends back
// unchanged.
std::string PercentEncode(const std::string& bytes);

// Each %XX (two hex digits) back to its byte; anything else, a "%" that is
// not followed by two hex digits included, is kept as it is.
std::string PercentDecode(const std::string& text);

// & < > " ' as character references, so that a name stays text in a page.
std::string HtmlEscape(const std::string& text);

// One entry of the file list as the page and the look-up see it.
struct ListedFile {
    std::string utf8Name;    // the bare name in UTF-8
    std::string legacyName;  // the bare name in the system's ANSI code page, as
                             // links of older builds carried it; empty when that
                             // code page cannot spell the name
    std::string key;         // EntryKey() of the entry's full path
    int64_t size;            // in bytes; negative when the file cannot be measured
};

// What tells apart entries whose bare names are equal (DSC0001.JPG from two
// cameras' folders): 16 lower-case hex digits derived from the full path in
// UTF-8. It stays the same while that path is listed, whatever else comes or
// goes, so a link stays good for a resumed download, and it shows nothing of
// the folders.
std::string EntryKey(const std::string& utf8Path);

// The link of entry `index` on the page. The first entry of a bare name is
// linked as "/<name>", as links have always been; an entry whose bare name an
// earlier entry already has, and one whose plain link would ask for the page
// (a listed "index.html"), as "/<key>/<name>". Names are percent-encoded UTF-8.
std::string PageLink(const std::vector<ListedFile>& files, size_t index);

// The links of all entries, in one pass over the list (PageLink for each
// entry would compare it with all those before it).
std::vector<std::string> PageLinks(const std::vector<ListedFile>& files);

// The file that a requested name (the path after its "/") asks for, or -1.
// "<key>/<name>" asks for the entry of that key and name. Any other name is
// looked up as plain links always were: decoded, first among the UTF-8 names;
// then among the ANSI names, for older links and for clients that send raw
// bytes (which may hold a "%" of their own: the name as it came is tried
// last). Of several entries that match, the first.
int FindRequestedFile(const std::vector<ListedFile>& files, const std::string& requestedName);

// A size as people read it: "0 B", "999 B", "1.5 KB", "235 MB", "4.0 GB"
// (units of 1024).
std::string ReadableSize(int64_t bytes);

// The texts of the pages, in UTF-8.
struct PageTexts {
    std::string heading;   // the list's title and heading
    std::string download;  // the link beside a file the browser shows, that saves it
};

// The page: a UTF-8 document with a viewport for phones, that links every
// file in order, its size beside it. A file that the browser shows or plays
// (see IsShownInline) opens in the browser from its name, and has a second
// link beside it with the download attribute, which saves it.
std::string BuildPageBody(const PageTexts& texts, const std::vector<ListedFile>& files);

// The status line and headers of the page answer, for a body of that
// length; `date` is the answer's Date (FormatHttpDate of now).
std::string BuildPageHeader(size_t bodyLength, const std::string& date);

// The answers that carry no file.
enum class Refusal {
    BadRequest,  // 400: a request cut off or too long
    NotFound,    // 404: no listed file has that link
    Unreadable,  // 500: the file is listed but cannot be opened (gone, moved, locked)
};

// A short page that says what went wrong (`utf8Title`, `utf8Text`) and
// links back to the list (`utf8Back`).
std::string BuildRefusalBody(const std::string& utf8Title, const std::string& utf8Text, const std::string& utf8Back);

// The whole answer of a refusal: status line, Date, type and length, and the body.
std::string BuildRefusal(Refusal refusal, const std::string& date, const std::string& body);

// --- downloads ---------------------------------------------------------------

// What a player or browser that opens a link should expect, by the name's
// extension: the types of video, audio, images, PDF and text that phones and
// televisions show; application/octet-stream for everything else.
const char* ContentTypeFor(const std::string& name);

// Whether a file of this type is served for the browser to show or play
// (video, audio, pictures, PDF, text) rather than to save.
bool IsShownInline(const std::string& contentType);

// Seconds since 1970 of a Windows file time (100 ns steps since 1601).
int64_t UnixSecondsFromFileTime(uint64_t fileTime);

// An HTTP date, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(int64_t unixSeconds);

// Seconds since 1970 of an HTTP date in any of the three forms that clients
// send ("Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
// "Sun Nov  6 08:49:37 1994"); false when the text is none of them.
bool ParseHttpDate(const std::string& text, int64_t* unixSeconds);

// A strong validator that changes whenever the size or the modification
// time (a Windows file time, to its 100 ns) changes.
std::string MakeEntityTag(int64_t size, uint64_t fileTime);

// Whether an If-Range value still names this version of the file: an entity
// tag must equal `entityTag` (a weak one never does), a date must equal
// `lastModified` as this server wrote it.
bool IfRangeMatches(const std::string& ifRange, const std::string& entityTag, const std::string& lastModified);

// Whether the client already holds this version of the file, so that the
// answer is 304 Not Modified. If-None-Match decides when the request has it
// (a tag in its list equal to `entityTag`, weak or not, or "*"); otherwise
// If-Modified-Since, when it is a date no later than `nowSeconds`, holds if
// the file was last modified (`modifiedSeconds`) no later than that date.
bool IsNotModified(const std::string& request, const std::string& entityTag, int64_t modifiedSeconds,
                   int64_t nowSeconds);

enum class RangeKind { Whole, Partial, Unsatisfiable };

// The part of a file that an answer carries.
struct RangeChoice {
    RangeKind kind;
    int64_t first;   // first byte sent
    int64_t length;  // bytes sent
};

// The answer to a Range header (`hasRange` false when the request has none)
// for a file of `size` bytes. One range "a-b", "a-" or "-n" gives that part;
// one that starts past the end (or an empty suffix, or any range of an empty
// file) cannot be satisfied; a header that does not parse, several ranges,
// or a stale If-Range (`validatorMatches` false) give the whole file.
RangeChoice ChooseRange(bool hasRange, const std::string& range, bool validatorMatches, int64_t size);

// What a download answer says of its file.
struct DownloadInfo {
    int64_t size;
    std::string utf8Name;      // non-empty: the name a browser saves it under
    std::string contentType;
    std::string entityTag;
    std::string lastModified;
    std::string date;          // the answer's Date
};

// The status line and headers of a download answer: 200 with the whole
// file, 206 with one part, or 416 (with no body) when the range lies outside;
// HTTP/1.1, with the connection closed after it. A file of a type the
// browser shows goes inline, any other as an attachment, both under its name.
std::string BuildDownloadHeader(const DownloadInfo& info, const RangeChoice& range);

// The whole answer 304 Not Modified for that file: no body.
std::string BuildNotModifiedHeader(const DownloadInfo& info);
