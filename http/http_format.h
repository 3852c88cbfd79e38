#pragma once
// The download server's request parsing and answers, kept free of any
// platform call so that they can be tested and fuzzed on their own.
#include <cstdint>
#include <string>
#include <vector>

// A request's head (request line, headers and the blank line that ends
// them) may take this many bytes; a longer one is refused.
constexpr int HTTP_MAX_REQUEST = 8192;

// The fixed answers, byte for byte.
extern const char HTTP_BAD_REQUEST_ANSWER[];
extern const char HTTP_NOT_FOUND_ANSWER[];
extern const char HTTP_SERVER_ERROR_ANSWER[];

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
    std::string bareName;  // the list's own bytes (the ANSI code page)
    std::string utf8Name;  // the same name in UTF-8; empty when it has none
    int64_t size;          // in bytes; negative when the file cannot be measured
};

// A size as people read it: "0 B", "999 B", "1.5 KB", "235 MB", "4.0 GB"
// (units of 1024).
std::string ReadableSize(int64_t bytes);

// The page: a UTF-8 document with a viewport for phones, that links every
// file in order, its size beside it. `utf8Heading` is its title and heading.
std::string BuildPageBody(const std::string& utf8Heading, const std::vector<ListedFile>& files);

// The status line and headers of the page answer, for a body of that length.
std::string BuildPageHeader(size_t bodyLength);

// The index of the first entry (a full path) whose bare name equals `name`
// byte for byte, or -1. An empty name matches nothing.
int FindEntryByBareName(const std::vector<std::string>& entries, const std::string& name);

// The file that a requested name asks for. Links carry the percent-encoded
// UTF-8 form of a name, so the decoded name is first looked up among the
// UTF-8 names; then among the list's own bytes, for older links and for
// clients that send raw bytes (which may hold a "%" of their own: the name as
// it came is tried last). -1 when nothing matches.
int FindRequestedFile(const std::vector<ListedFile>& files, const std::string& requestedName);

// --- downloads ---------------------------------------------------------------

// What a player or browser that opens a link should expect, by the name's
// extension: the types of video, audio, images, PDF and text that phones and
// televisions show; application/octet-stream for everything else.
const char* ContentTypeFor(const std::string& name);

// Seconds since 1970 of a Windows file time (100 ns steps since 1601).
int64_t UnixSecondsFromFileTime(uint64_t fileTime);

// An HTTP date, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(int64_t unixSeconds);

// A strong validator that changes whenever the size or the modification
// time (a Windows file time, to its 100 ns) changes.
std::string MakeEntityTag(int64_t size, uint64_t fileTime);

// Whether an If-Range value still names this version of the file: an entity
// tag must equal `entityTag` (a weak one never does), a date must equal
// `lastModified` as this server wrote it.
bool IfRangeMatches(const std::string& ifRange, const std::string& entityTag, const std::string& lastModified);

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
};

// The status line and headers of a download answer: 200 with the whole
// file, 206 with one part, or 416 (with no body) when the range lies outside;
// HTTP/1.1, with the connection closed after it.
std::string BuildDownloadHeader(const DownloadInfo& info, const RangeChoice& range);
