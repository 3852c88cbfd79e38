#pragma once
// The download server's request parsing and answers, kept free of any
// platform call so that they can be tested and fuzzed on their own.
#include <cstdint>
#include <string>
#include <vector>

// The receive buffer takes one byte more than a request may fill, for the NUL
// that ends the request text.
constexpr int HTTP_RECV_BUFFER_SIZE = 4096;
constexpr int HTTP_MAX_REQUEST = HTTP_RECV_BUFFER_SIZE - 1;

// The fixed answers, byte for byte.
extern const char HTTP_NOT_FOUND_ANSWER[];
extern const char HTTP_SERVER_ERROR_ANSWER[];

// The request path: the text between the first space of the request and the
// next space, when the request contains "GET " anywhere and that second space
// exists; "/" otherwise. Nothing is decoded and a query part stays in place.
std::string ExtractRequestPath(const std::string& request);

// "/" and "/index.html" ask for the page; every other path asks for a file.
bool IsPagePath(const std::string& path);

// The name that a file request asks for: the path without its first
// character (empty for an empty path).
std::string RequestedName(const std::string& path);

// Every byte except the unreserved ASCII ones (letters, digits, "-._~") as
// %XX, so that a name of any bytes makes a link that every browser sends back
// unchanged.
std::string PercentEncode(const std::string& bytes);

// Each %XX (two hex digits) back to its byte; anything else, a "%" that is
// not followed by two hex digits included, is kept as it is.
std::string PercentDecode(const std::string& text);

// & < > " ' as character references, so that a name stays text in a page.
std::string HtmlEscape(const std::string& text);

// The whole page answer (status line, headers, body) that links every bare
// name in order.
std::string BuildPage(const std::vector<std::string>& bareNames);

// The status line and headers of a download of `size` bytes. A non-empty
// `utf8Name` adds a Content-Disposition that makes a browser save the file
// under that name.
std::string BuildDownloadHeader(int64_t size, const std::string& utf8Name);

// The index of the first entry (a full path) whose bare name equals `name`
// byte for byte, or -1. An empty name matches nothing.
int FindEntryByBareName(const std::vector<std::string>& entries, const std::string& name);

// The entry that a requested name asks for: browsers send the percent-encoded
// form of a link, so the decoded name is looked up first; a client that sent
// the name's raw bytes (which may hold a "%" of their own) is served by
// looking up the name as it came when the decoded one names nothing.
int FindRequestedEntry(const std::vector<std::string>& entries, const std::string& requestedName);
