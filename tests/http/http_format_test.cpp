// The download server's request parsing, page and headers, on their own.
#include "http/http_format.h"

#include <gtest/gtest.h>

#include "app/texts.h"

namespace {

// headLength counts the whole head with its blank line: "GET /a HTTP/1.0" is 15 bytes, plus two
// CRLFs gives 19, or 17 with LFs alone. A head that ends exactly at HTTP_MAX_REQUEST bytes is
// complete and one byte more is TooLong. HTTP_MAX_REQUEST bytes without a blank line are already
// TooLong.
TEST(CheckRequest, WholeOnlyOnceTheBlankLineHasCome)
{
    struct Case {
        std::string received;
        RequestProgress progress;
        size_t headLength;
    } cases[] = {
        {"GET /a HTTP/1.0\r\n\r\n", RequestProgress::Complete, 19},
        {"GET /a HTTP/1.0\n\n", RequestProgress::Complete, 17},              // lines ended by LF alone
        {"GET /a HTTP/1.0\nHost: x\r\n\r\n", RequestProgress::Complete, 27},
        {"POST /a HTTP/1.0\r\n\r\nbody\r\n\r\n", RequestProgress::Complete, 20},  // a body is not the head
        {"\r\n\r\n", RequestProgress::Complete, 4},
        {"GET /sma", RequestProgress::Incomplete, 0},                          // the first of two segments
        {"GET /a HTTP/1.0\r\n", RequestProgress::Incomplete, 0},
        {"GET /a HTTP/1.0\r\n\r", RequestProgress::Incomplete, 0},
        {"GET /a HTTP/1.0\r\nX: 1\r\r\n", RequestProgress::Incomplete, 0},  // a stray CR ends no line
        {"", RequestProgress::Incomplete, 0},
        {std::string(HTTP_MAX_REQUEST - 1, 'a'), RequestProgress::Incomplete, 0},
        {std::string(HTTP_MAX_REQUEST, 'a'), RequestProgress::TooLong, 0},
        {std::string(HTTP_MAX_REQUEST - 4, 'a') + "\r\n\r\n", RequestProgress::Complete, HTTP_MAX_REQUEST},
        {std::string(HTTP_MAX_REQUEST - 3, 'a') + "\r\n\r\n", RequestProgress::TooLong, 0},  // ends one byte late
    };
    for (const Case& c : cases) {
        size_t headLength = 0;
        EXPECT_EQ(CheckRequest(c.received, &headLength), c.progress) << c.received.substr(0, 40);
        // headLength stays 0 unless the head is complete.
        EXPECT_EQ(headLength, c.headLength) << c.received.substr(0, 40);
    }
}

struct PathCase {
    const char* request;
    const char* path;
};

// As these cases show, a path is taken only when the request starts with "HEAD " or holds "GET "
// anywhere. The path is then the text between the first two spaces of the whole request, wherever
// they fall, and "/" whenever any of this fails.
TEST(ExtractRequestPath, FollowsTheFirstTwoSpacesForGetAnywhereOrALeadingHead)
{
    const PathCase cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", "/"},
        {"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", "/index.html"},
        {"GET /a%20b.txt HTTP/1.1\r\n", "/a%20b.txt"},
        {"GET /?x=1 HTTP/1.0", "/?x=1"},                    // the query stays
        {"HEAD /file.txt HTTP/1.0\r\n\r\n", "/file.txt"},
        {"HEAD / HTTP/1.0\r\n\r\n", "/"},
        {"POST /upload HTTP/1.0\r\n\r\n", "/"},            // no "GET " at all
        {"XHEAD /file.txt HTTP/1.0\r\n\r\n", "/"},         // HEAD counts only as the method
        {"GET /file.txt", "/"},                              // no second space
        {"GET", "/"},
        {"", "/"},
        {"GET  HTTP/1.0", ""},                               // empty path
        {"XGET /a b", "/a"},                                 // "GET " inside a word
        {"POST /a HTTP/1.0\r\nX: GET it\r\n", "/a"},        // "GET " later, spaces from the start
        {"PUT\r\nX: GET /y z", "GET"},                       // the first space is the header's
        {"GET\t/x HTTP/1.0 GET ", "HTTP/1.0"},               // only spaces separate
    };
    for (const PathCase& c : cases) EXPECT_EQ(ExtractRequestPath(c.request), c.path) << c.request;
    // HEAD counts only at the very start of the request and only in upper case.
    EXPECT_TRUE(IsHeadRequest("HEAD / HTTP/1.0\r\n\r\n"));
    EXPECT_FALSE(IsHeadRequest("GET / HTTP/1.0\r\nX: HEAD \r\n\r\n"));
    EXPECT_FALSE(IsHeadRequest("head / HTTP/1.0\r\n\r\n"));  // methods are case-sensitive
}

// Finds the first header line of that name, compared without case, and trims spaces and tabs from
// the value. The request line is skipped, and the search stops at the blank line, so lines of a
// body are never headers.
TEST(FindHeader, FirstLineOfThatNameAnyCaseTrimmed)
{
    const std::string request =
        "GET /Range: x HTTP/1.1\r\nHost: a\r\nrange:  bytes=1-2 \t\r\nRANGE: bytes=3-4\r\n"
        "If-Range:\r\nX-Range: no\r\n\r\nRange: in the body\r\n";
    std::string value = "unchanged";
    EXPECT_TRUE(FindHeader(request, "Range", &value));
    EXPECT_EQ(value, "bytes=1-2");
    EXPECT_TRUE(FindHeader(request, "If-Range", &value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(FindHeader(request, "host", &value));
    EXPECT_EQ(value, "a");
    EXPECT_FALSE(FindHeader(request, "GET /Range", &value));  // the request line is no header
    EXPECT_FALSE(FindHeader("GET / HTTP/1.0\r\n\r\nRange: bytes=0-1\r\n", "Range", &value));
    EXPECT_TRUE(FindHeader("GET / HTTP/1.0\nRange: bytes=0-1\n\n", "Range", &value));
    EXPECT_EQ(value, "bytes=0-1");
    // The first line is always taken as the request line, even when it looks like a header.
    EXPECT_FALSE(FindHeader("Range: bytes=0-1", "Range", &value));
}

TEST(RequestKind, OnlyRootAndIndexAreThePage)
{
    // Only the exact paths "/" and "/index.html" are the page; a query, a different case or a
    // missing slash makes a file request.
    EXPECT_TRUE(IsPagePath("/"));
    EXPECT_TRUE(IsPagePath("/index.html"));
    for (const char* path : {"", "/index.html?x=1", "/?x=1", "/Index.html", "//", "/index.htm", "index.html"}) {
        EXPECT_FALSE(IsPagePath(path)) << path;
    }
    // RequestedName drops the first character, which for a path is its leading slash.
    EXPECT_EQ(RequestedName("/a.txt"), "a.txt");
    EXPECT_EQ(RequestedName("xa.txt"), "a.txt");  // the first character goes, whatever it is
    EXPECT_EQ(RequestedName(""), "");
}

TEST(PercentEncoding, KeepsOnlyUnreservedAscii)
{
    // Only letters, digits and -._~ stay as they are; each other byte becomes % followed by two
    // upper-case hex digits.
    EXPECT_EQ(PercentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(PercentEncode("a b#c%d?e&f/g\\h\"<'"), "a%20b%23c%25d%3Fe%26f%2Fg%5Ch%22%3C%27");
    EXPECT_EQ(PercentEncode("\xD6\xD0\xCE\xC4.txt"), "%D6%D0%CE%C4.txt");  // GBK bytes as they are
    EXPECT_EQ(PercentEncode(std::string("\0\x7F\xFF", 3)), "%00%7F%FF");
}

TEST(PercentEncoding, DecodesValidEscapesAndKeepsTheRest)
{
    // Hex digits of either case decode, and an escape without two hex digits stays as text. Each
    // escape is decoded once, and "+" stays a plus sign.
    EXPECT_EQ(PercentDecode("a%20b%23c%25d"), "a b#c%d");
    EXPECT_EQ(PercentDecode("%d6%D0"), "\xD6\xD0");
    EXPECT_EQ(PercentDecode("100%"), "100%");
    EXPECT_EQ(PercentDecode("100%.txt"), "100%.txt");
    EXPECT_EQ(PercentDecode("%4"), "%4");
    EXPECT_EQ(PercentDecode("%G1%1G"), "%G1%1G");
    EXPECT_EQ(PercentDecode("%2541"), "%41");  // decoded once only
    EXPECT_EQ(PercentDecode("a+b"), "a+b");
    EXPECT_EQ(PercentDecode("%00"), std::string(1, '\0'));
    const std::string everyByte = [] {
        std::string s;
        for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
        return s;
    }();
    // Decoding undoes encoding for every byte value, NUL included.
    EXPECT_EQ(PercentDecode(PercentEncode(everyByte)), everyByte);
}

TEST(HtmlEscape, MakesMarkupCharactersText)
{
    // The five markup characters become entities; other bytes, non-ASCII ones included, pass
    // through unchanged.
    EXPECT_EQ(HtmlEscape("<script>alert('x')</script> & \"q\""),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
    EXPECT_EQ(HtmlEscape("\xD6\xD0 a.txt"), "\xD6\xD0 a.txt");
}

TEST(ReadableSize, OneDecimalBelowTenThenWholeUnits)
{
    // Units step by 1024. Below ten units one decimal is shown, otherwise whole units, and a value
    // that rounds up to 1024 moves to the next unit.
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {10188, "9.9 KB"},
        {10189, "10 KB"},                 // 9.95 KB rounds up to a whole unit
        {1048063, "1023 KB"},
        {1048064, "1.0 MB"},              // would read "1024 KB"
        {246415360, "235 MB"},
        {4294967296LL, "4.0 GB"},
        {500000000, "477 MB"},
        {5LL << 40, "5.0 TB"},
        {2000LL << 40, "2000 TB"},        // no unit past TB
    };
    // Worked: 10188 / 1024 = 9.949 shows "9.9", but 10189 / 1024 = 9.9502 rounds to 10.0 and drops
    // its decimal. 1048064 / 1024 = 1023.5 would round to 1024 KB, so it becomes 1.0 MB. 500000000
    // bytes are 476.8 MB, shown as 477.
    for (const auto& c : cases) EXPECT_EQ(ReadableSize(c.bytes), c.text) << c.bytes;
}

// "文件列表", "下载" and "中.txt" in UTF-8.
const char HEADING_UTF8[] = "\xE6\x96\x87\xE4\xBB\xB6\xE5\x88\x97\xE8\xA1\xA8";
const char DOWNLOAD_UTF8[] = "\xE4\xB8\x8B\xE8\xBD\xBD";
const char ZHONG_UTF8[] = "\xE4\xB8\xAD.txt";

// The heading and the save-link label for the page, in that order.
const PageTexts TEXTS = {HEADING_UTF8, DOWNLOAD_UTF8};

// Every helper file has the same ANSI and UTF-8 name and a key made from its full path, so a
// different folder gives a different key.
ListedFile File(const std::string& utf8Name, int64_t size = 0, const std::string& folder = "C:\\f\\")
{
    return ListedFile{utf8Name, utf8Name, EntryKey(folder + utf8Name), size};
}

TEST(BuildPage, Utf8DocumentForPhonesLinkingEveryFileWithItsSize)
{
    const std::vector<ListedFile> files = {
        File("one.bin", 3),
        File(ZHONG_UTF8, 1536),
        File("gone.bin", -1),  // could not be measured: no size shown
    };
    const std::string heading = HEADING_UTF8;
    // The page declares UTF-8, sets a viewport and uses the heading as both title and h2. The .txt
    // file gets a save link beside it and the .bin files none. 1536 bytes show as 1.5 KB, and a
    // size of -1 shows no size at all.
    EXPECT_EQ(BuildPageBody(TEXTS, files),
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
              "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
                  heading +
                  "</title><style>body{font-family:sans-serif;margin:1em;line-height:1.5}"
                  "li{margin:.6em 0;overflow-wrap:anywhere}"
                  "a.d{margin-left:.6em;padding:0 .4em;border:1px solid;border-radius:.3em;text-decoration:none;"
                  "white-space:nowrap}</style></head><body><h2>" +
                  heading +
                  "</h2><ul>"
                  "<li><a href=\"/one.bin\">one.bin</a> (3 B)</li>"
                  "<li><a href=\"/%E4%B8%AD.txt\">" + ZHONG_UTF8 + "</a> (1.5 KB) <a class=\"d\" href=\"/%E4%B8%AD.txt\" "
                  "download=\"" + ZHONG_UTF8 + "\">" + DOWNLOAD_UTF8 + "</a></li>"
                  "<li><a href=\"/gone.bin\">gone.bin</a></li>"
                  "</ul></body></html>");
    const std::string empty = BuildPageBody(TEXTS, {});
    // With no files the list is empty but still closed; 28 is the length of the compared tail.
    EXPECT_EQ(empty.substr(empty.size() - 28), "</h2><ul></ul></body></html>");
    // The page header is HTTP/1.0 with the body's length and the given date.
    EXPECT_EQ(BuildPageHeader(1234, "Sun, 06 Nov 1994 08:49:37 GMT"),
              "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
              "Content-Length: 1234\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n");
}

TEST(BuildPage, NameIsEscapedTextAndEncodedLink)
{
    const std::string page = BuildPageBody(TEXTS, {File("\xE4\xB8\xAD #1 <b>&'\"%.mp4")});
    // In the href the name is percent-encoded, with the literal % becoming %25; in the text and
    // the download attribute it is HTML-escaped, and % stays.
    const std::string link = "/%E4%B8%AD%20%231%20%3Cb%3E%26%27%22%25.mp4";
    const std::string text = "\xE4\xB8\xAD #1 &lt;b&gt;&amp;&#39;&quot;%.mp4";
    EXPECT_NE(page.find("<li><a href=\"" + link + "\">" + text + "</a> (0 B) <a class=\"d\" href=\"" + link +
                        "\" download=\"" + text + "\">"),
              std::string::npos)
        << page;
    // The heading and the save-link label are escaped too.
    EXPECT_NE(BuildPageBody({"<b>", "<i>"}, {File("a.jpg")}).find("<title>&lt;b&gt;</title>"), std::string::npos);
    EXPECT_NE(BuildPageBody({"<b>", "<i>"}, {File("a.jpg")}).find(">&lt;i&gt;</a>"), std::string::npos);
}

TEST(BuildPage, ShownTypesGetASaveLinkBesideTheirName)
{
    // The extension is compared without case; .vtt gets a save link, while .srt and a name without
    // an extension do not.
    for (const char* name : {"a.mp4", "a.MKV", "a.mp3", "a.jpg", "a.png", "a.pdf", "a.txt", "a.vtt"}) {
        EXPECT_NE(BuildPageBody(TEXTS, {File(name)}).find(" download=\""), std::string::npos) << name;
    }
    for (const char* name : {"a.zip", "a.exe", "index.html", "a.srt", "a"}) {
        EXPECT_EQ(BuildPageBody(TEXTS, {File(name)}).find(" download"), std::string::npos) << name;
    }
}

TEST(PageLink, FirstOfANameKeepsThePlainLinkLaterOnesTheirKey)
{
    // The first entry of a bare name keeps the plain link, and a later entry from another path
    // gets its own key in front. index.html is always keyed because its plain link is the page,
    // and names that differ by case are different names.
    const std::vector<ListedFile> files = {
        File("DSC0001.JPG", 1, "C:\\cam1\\"),
        File("DSC0001.JPG", 2, "C:\\cam2\\"),
        File("a.txt", 3, "C:\\cam1\\"),
        File("DSC0001.JPG", 4, "D:\\x\\"),
        File("index.html", 5, "C:\\site\\"),   // its plain link would ask for the page
        File("dsc0001.jpg", 6, "C:\\cam3\\"),  // another name: case counts in links
        File("DSC0001.JPG", 1, "C:\\cam1\\"),  // the same path listed again
    };
    std::vector<std::string> links;
    for (size_t i = 0; i < files.size(); ++i) links.push_back(PageLink(files, i));
    // PageLinks builds all the links in one pass and must agree with PageLink entry by entry.
    EXPECT_EQ(PageLinks(files), links);  // what the page uses, in one pass
    EXPECT_EQ(links[0], "/DSC0001.JPG");
    EXPECT_EQ(links[1], "/" + EntryKey("C:\\cam2\\DSC0001.JPG") + "/DSC0001.JPG");
    EXPECT_EQ(links[2], "/a.txt");
    EXPECT_EQ(links[3], "/" + EntryKey("D:\\x\\DSC0001.JPG") + "/DSC0001.JPG");
    EXPECT_EQ(links[4], "/" + EntryKey("C:\\site\\index.html") + "/index.html");
    EXPECT_EQ(links[5], "/dsc0001.jpg");
    // Every link leads to its own entry, or to an entry of the very same path.
    for (size_t i = 0; i < files.size(); ++i) {
        const int found = FindRequestedFile(files, RequestedName(links[i]));
        ASSERT_GE(found, 0) << links[i];
        // Sizes serve as identities: all of them differ except the repeated path, whose two
        // entries both have size 1.
        EXPECT_EQ(files[static_cast<size_t>(found)].size, files[i].size) << links[i];
    }
    // The plain link of a repeated name stays the first entry's.
    EXPECT_EQ(FindRequestedFile(files, "DSC0001.JPG"), 0);
    EXPECT_TRUE(IsPagePath("/index.html"));
}

TEST(PageLink, KeysAreSixteenHexDigitsOfThePath)
{
    // Keys are 16 lower-case hex digits; equal paths give equal keys and different paths give
    // different ones.
    EXPECT_EQ(EntryKey(""), "cbf29ce484222325");  // FNV-1a's starting value
    EXPECT_EQ(EntryKey("a"), "af63dc4c8601ec8c");
    EXPECT_NE(EntryKey("C:\\a\\x.txt"), EntryKey("C:\\b\\x.txt"));
    EXPECT_EQ(EntryKey("C:\\a\\x.txt"), EntryKey("C:\\a\\x.txt"));
}

TEST(FindRequestedFile, KeyedLinksNeedTheirKeyAndName)
{
    // A keyed request needs a listed entry with exactly that key and, after the slash, that
    // entry's name once decoded. An unknown key fails rather than falling back to another file of
    // the same name.
    const std::vector<ListedFile> files = {File("x.txt", 0, "C:\\a\\"), File("x.txt", 1, "C:\\b\\")};
    const std::string key = EntryKey("C:\\b\\x.txt");
    const struct {
        std::string requested;
        int found;
    } cases[] = {
        {key + "/x.txt", 1},
        {key + "/x%2Etxt", 1},                  // the name decoded
        {key + "/y.txt", -1},                   // the key of another name
        {EntryKey("C:\\c\\x.txt") + "/x.txt", -1},  // a path no longer listed: not some other x.txt
        {key.substr(1) + "/x.txt", -1},         // too short to be a key
        {key + "/", -1},
        {"0123456789ABCDEF/x.txt", -1},         // keys are lower case
        {"x.txt", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FindRequestedFile(files, c.requested), c.found) << c.requested;
}

// Each pair is an ANSI name followed by a UTF-8 name; the key comes from the UTF-8 name, and every
// size is 0.
std::vector<ListedFile> Listed(const std::vector<std::pair<std::string, std::string>>& names)
{
    std::vector<ListedFile> files;
    for (const auto& name : names) files.push_back(ListedFile{name.second, name.first, EntryKey(name.second), 0});
    return files;
}

TEST(FindRequestedFile, Utf8NameFirstThenTheAnsiNameDecodedThenAsItCame)
{
    // Matching tries the UTF-8 name against the decoded request, then the ANSI name against the
    // decoded request, then the request as it came; among entries that match, the first wins.
    const std::vector<ListedFile> files = Listed({
        {"a b.txt", "a b.txt"},
        {"100%.txt", "100%.txt"},
        {"a%41.txt", "a%41.txt"},
        {"\xD6\xD0.txt", ZHONG_UTF8},
        {"x#1.txt", "x#1.txt"},
        {"X#1.txt", "X#1.txt"},
        {"a b.txt", "a b.txt"},       // the same bare name again
        {"", "\xEB\xB3\xB4.txt"},    // a name the ANSI code page cannot spell (보.txt)
        {"\xE4\xB8\xAD.txt", "\xE6\xB6\x93?.txt"},  // its ANSI bytes happen to spell another name's UTF-8
    });
    const struct {
        const char* requested;
        int found;
    } cases[] = {
        {"a%20b.txt", 0},           // what a browser sends: the first of the two
        {"a b.txt", 0},             // raw bytes
        {"100%25.txt", 1},
        {"100%.txt", 1},            // raw: a "%" without hex digits
        {"a%2541.txt", 2},          // the link of "a%41.txt"
        {"a%41.txt", 2},            // raw: decodes to "aA.txt", not listed
        {"%E4%B8%AD.txt", 3},       // today's link: UTF-8 wins over the ANSI bytes of entry 8
        {"%D6%D0.txt", 3},          // an older link: the ANSI name, percent-encoded
        {"\xD6\xD0.txt", 3},        // raw ANSI bytes
        {"x%231.txt", 4},
        {"X%231.txt", 5},           // case counts
        {"%EB%B3%B4.txt", 7},
        {"\xEB\xB3\xB4.txt", 7},
        {"%5Cf%5Ca%20b.txt", -1},   // no way out of the bare names
        {"nothing.txt", -1},
        {"", -1},
    };
    // Worked: "a%41.txt" decodes to "aA.txt", which nothing lists, so the raw bytes match entry 2.
    // "%E4%B8%AD.txt" decodes to entry 3's UTF-8 name before entry 8's ANSI bytes are tried. "%5C"
    // decodes to a backslash, which no bare name holds.
    for (const auto& c : cases) EXPECT_EQ(FindRequestedFile(files, c.requested), c.found) << c.requested;
    // An empty listed name is never matched, not even by an empty request.
    EXPECT_EQ(FindRequestedFile(Listed({{"", ""}}), ""), -1);  // an entry that ends in a separator
}

TEST(FindRequestedFile, EveryLinkOnThePageLeadsToItsOwnEntry)
{
    // Names that decode into one another ("%41" and "A"), a repeated "A", index.html and markup
    // characters, each placed in its own folder.
    const std::vector<std::string> names = {"%41", "A", ZHONG_UTF8, " #&<>'\"%25%", "index.html", "A",
                                            "\xF0\x9F\x98\x80.txt"};
    std::vector<ListedFile> files;
    for (size_t i = 0; i < names.size(); ++i) files.push_back(File(names[i], static_cast<int64_t>(i),
                                                                   "C:\\" + std::to_string(i) + "\\"));
    const std::string page = BuildPageBody(TEXTS, files);
    size_t at = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // 14 is the length of the prefix up to and including the slash, so link is what
        // RequestedName would return.
        at = page.find("<li><a href=\"/", at) + 14;
        const std::string link = page.substr(at, page.find('"', at) - at);
        EXPECT_EQ(FindRequestedFile(files, link), static_cast<int>(i)) << names[i];
    }
}

TEST(Refusals, ShortPagesWithTheirStatusAndDate)
{
    // The title and the text are escaped, and the page links back to "/".
    const std::string body = BuildRefusalBody("T<", "x & y", "back");
    EXPECT_EQ(body, "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>T&lt;</title>"
                    "<style>body{font-family:sans-serif;margin:1em;line-height:1.5}</style></head><body>"
                    "<h2>T&lt;</h2><p>x &amp; y</p><p><a href=\"/\">back</a></p></body></html>");
    const std::string date = "Sun, 06 Nov 1994 08:49:37 GMT";
    const struct {
        Refusal refusal;
        const char* status;
    } cases[] = {
        {Refusal::BadRequest, "HTTP/1.0 400 Bad Request\r\n"},
        {Refusal::NotFound, "HTTP/1.0 404 Not Found\r\n"},
        {Refusal::Unreadable, "HTTP/1.0 500 Internal Server Error\r\n"},
    };
    for (const auto& c : cases) {
        // Refusals use HTTP/1.0 and count the body's bytes: "<p>" gives a Content-Length of 3.
        EXPECT_EQ(BuildRefusal(c.refusal, date, "<p>"),
                  std::string(c.status) + "Content-Type: text/html; charset=utf-8\r\nContent-Length: 3\r\nDate: " +
                      date + "\r\n\r\n<p>");
    }
}

TEST(ContentTypeFor, WhatPhonesAndTelevisionsPlayOrShowByExtension)
{
    // The type follows the last extension, without regard to case. A name without a dot, one
    // ending in a dot or an unlisted extension gives application/octet-stream; ".mp4" alone still
    // counts as an extension.
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"film.mp4", "video/mp4"},          {"FILM.MKV", "video/x-matroska"}, {"a.b.webm", "video/webm"},
        {"rec.ts", "video/mp2t"},           {"song.mp3", "audio/mpeg"},       {"song.Flac", "audio/flac"},
        {"photo.jpeg", "image/jpeg"},       {"photo.JPG", "image/jpeg"},      {"pic.png", "image/png"},
        {"doc.pdf", "application/pdf"},     {"notes.txt", "text/plain"},      {"sub.srt", "application/x-subrip"},
        {"page.html", "application/octet-stream"},  // never shown as a page of this server
        {"x.svg", "application/octet-stream"},
        {"archive.tar.gz", "application/octet-stream"},
        {"mp4", "application/octet-stream"}, {"film.mp4.exe", "application/octet-stream"},
        {"film.", "application/octet-stream"}, {".mp4", "video/mp4"},
    };
    for (const auto& c : cases) EXPECT_STREQ(ContentTypeFor(c.name), c.type) << c.name;
}

TEST(Validators, DatesAndEntityTags)
{
    const struct {
        int64_t seconds;
        const char* date;
    } dates[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
        {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
        {951786061, "Tue, 29 Feb 2000 01:01:01 GMT"},
        {1700000000, "Tue, 14 Nov 2023 22:13:20 GMT"},
        {4294967296LL, "Sun, 07 Feb 2106 06:28:16 GMT"},
        {-1, "Wed, 31 Dec 1969 23:59:59 GMT"},
    };
    // Formatting works before second 0 and past 32-bit seconds.
    for (const auto& d : dates) EXPECT_EQ(FormatHttpDate(d.seconds), d.date) << d.seconds;

    const uint64_t of1994 = 124285853771234567ULL;  // 1994-11-06 08:49:37.1234567
    EXPECT_EQ(UnixSecondsFromFileTime(of1994), 784111777);
    // Ticks are 100 ns each. 116444736000000000 ticks is second 0, and one tick less is -1, so
    // partial seconds round down rather than toward zero.
    EXPECT_EQ(UnixSecondsFromFileTime(116444736000000000ULL), 0);
    EXPECT_EQ(UnixSecondsFromFileTime(116444735999999999ULL), -1);
    EXPECT_EQ(UnixSecondsFromFileTime(0), -11644473600LL);

    // The tag quotes the size and the tick count in upper-case hex, joined by a dash: 500000000 is
    // 1DCD6500.
    EXPECT_EQ(MakeEntityTag(500000000, of1994), "\"1DCD6500-1B98D5354A3FD07\"");
    EXPECT_EQ(MakeEntityTag(0, 0), "\"0-0\"");
    // Any change of size or time, to the 100 ns, makes another tag.
    EXPECT_NE(MakeEntityTag(1, of1994), MakeEntityTag(1, of1994 + 1));
    EXPECT_NE(MakeEntityTag(1, of1994), MakeEntityTag(2, of1994));

    const std::string tag = "\"3-7\"";
    const std::string date = "Sun, 06 Nov 1994 08:49:37 GMT";
    // If-Range matches only the exact strong tag or the exact Last-Modified text.
    EXPECT_TRUE(IfRangeMatches(tag, tag, date));
    EXPECT_TRUE(IfRangeMatches(date, tag, date));
    EXPECT_FALSE(IfRangeMatches("\"3-8\"", tag, date));
    EXPECT_FALSE(IfRangeMatches("W/\"3-7\"", tag, date));  // a weak tag never allows a part
    EXPECT_FALSE(IfRangeMatches("Sun, 06 Nov 1994 08:49:38 GMT", tag, date));
    EXPECT_FALSE(IfRangeMatches("", tag, date));
}

TEST(ChooseRange, OnePartWholeFileOrNothing)
{
    constexpr int64_t SIZE = 1000;
    const RangeKind W = RangeKind::Whole, P = RangeKind::Partial, U = RangeKind::Unsatisfiable;
    const struct {
        const char* range;
        RangeKind kind;
        int64_t first;
        int64_t length;
    } cases[] = {
        {"bytes=100-199", P, 100, 100},
        {"bytes=0-0", P, 0, 1},
        {"bytes=999-999", P, 999, 1},
        {"bytes=100-", P, 100, 900},
        {"bytes=0-", P, 0, 1000},
        {"bytes=-100", P, 900, 100},
        {"bytes=-1", P, 999, 1},
        {"bytes=-5000", P, 0, 1000},             // more than the file: all of it
        {"bytes=900-5000", P, 900, 100},         // the end is cut to the file
        {"bytes=0-99999999999999999999999", P, 0, 1000},
        {" Bytes=5-9 ", P, 5, 5},
        {"bytes= 5-9", P, 5, 5},
        {"bytes=1000-", U, 0, 0},                // starts at the end
        {"bytes=1000-2000", U, 0, 0},
        {"bytes=99999999999999999999-", U, 0, 0},
        {"bytes=-0", U, 0, 0},
        {"bytes=200-100", W, 0, SIZE},           // not a range: ignored
        {"bytes=0-1,5-9", W, 0, SIZE},           // several: the whole file
        {"bytes=-1,0-0", W, 0, SIZE},
        {"bytes=", W, 0, SIZE},
        {"bytes=-", W, 0, SIZE},
        {"bytes=a-b", W, 0, SIZE},
        {"bytes=1-2x", W, 0, SIZE},
        {"bytes=1 -2", W, 0, SIZE},
        {"bytes=--1", W, 0, SIZE},
        {"bytes=+1-2", W, 0, SIZE},
        {"items=0-1", W, 0, SIZE},
        {"bytes 0-1", W, 0, SIZE},
        {"", W, 0, SIZE},
    };
    // Worked: the suffix -100 starts at 1000 - 100 = 900, and an end past the file or too large to
    // read is cut to 999. A start at or beyond 1000, and -0, are unsatisfiable. Anything
    // malformed, or listing several ranges, is ignored and gives the whole file, while surrounding
    // spaces and the unit's case are tolerated.
    for (const auto& c : cases) {
        const RangeChoice choice = ChooseRange(true, c.range, true, SIZE);
        EXPECT_EQ(choice.kind, c.kind) << c.range;
        EXPECT_EQ(choice.first, c.first) << c.range;
        EXPECT_EQ(choice.length, c.length) << c.range;
    }
    // No header, or a validator that no longer matches: the whole file.
    for (const bool hasRange : {false, true}) {
        // The third argument says whether If-Range allowed a part; false gives the whole file even
        // with a valid range.
        const RangeChoice choice = ChooseRange(hasRange, "bytes=1-2", hasRange ? false : true, SIZE);
        EXPECT_EQ(choice.kind, W);
        EXPECT_EQ(choice.length, SIZE);
    }
    // Nothing of an empty file can be asked for.
    EXPECT_EQ(ChooseRange(true, "bytes=0-", true, 0).kind, U);
    EXPECT_EQ(ChooseRange(true, "bytes=-1", true, 0).kind, U);
    EXPECT_EQ(ChooseRange(false, "", true, 0).kind, W);
    // Past every 32-bit count.
    const RangeChoice far = ChooseRange(true, "bytes=5368709119-", true, 5368709121LL);
    EXPECT_EQ((far.kind == P), true);
    EXPECT_EQ(far.first, 5368709119LL);
    EXPECT_EQ(far.length, 2);
}

const char DATE[] = "Mon, 07 Nov 1994 08:49:37 GMT";

// Fields in order: size, name, content type, ETag, Last-Modified and Date.
DownloadInfo Info(int64_t size, const std::string& name, const char* type = "application/zip")
{
    return DownloadInfo{size, name, type, "\"3E8-1\"", "Sun, 06 Nov 1994 08:49:37 GMT", DATE};
}

// The tail that every download header shares, in this order.
const std::string VALIDATORS = std::string(
    "Accept-Ranges: bytes\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nETag: \"3E8-1\"\r\nConnection: close\r\n"
    "Date: ") + DATE + "\r\n";

TEST(BuildDownloadHeader, WholePartOrUnsatisfiableWithValidators)
{
    // An empty name gives no Content-Disposition.
    EXPECT_EQ(BuildDownloadHeader(Info(1000, ""), RangeChoice{RangeKind::Whole, 0, 1000}),
              "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 1000\r\n" + VALIDATORS + "\r\n");
    // Content-Range gives the first and last byte: 100 + 100 - 1 = 199.
    EXPECT_EQ(BuildDownloadHeader(Info(1000, "a b.zip"), RangeChoice{RangeKind::Partial, 100, 100}),
              "HTTP/1.1 206 Partial Content\r\nContent-Type: application/zip\r\nContent-Length: 100\r\n"
              "Content-Range: bytes 100-199/1000\r\n"
              "Content-Disposition: attachment; filename=\"a b.zip\"; filename*=UTF-8''a%20b.zip\r\n" +
                  VALIDATORS + "\r\n");
    // A 416 answer names only the full size and carries no content type.
    EXPECT_EQ(BuildDownloadHeader(Info(1000, "a.zip"), RangeChoice{RangeKind::Unsatisfiable, 0, 0}),
              "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1000\r\nContent-Length: 0\r\n" + VALIDATORS +
                  "\r\n");
    EXPECT_EQ(BuildDownloadHeader(Info(5368709121LL, ""), RangeChoice{RangeKind::Partial, 5368709119LL, 2}),
              "HTTP/1.1 206 Partial Content\r\nContent-Type: application/zip\r\nContent-Length: 2\r\n"
              "Content-Range: bytes 5368709119-5368709120/5368709121\r\n" +
                  VALIDATORS + "\r\n");
    // A 304 answer repeats the validators but carries no Accept-Ranges, type or length.
    EXPECT_EQ(BuildNotModifiedHeader(Info(1000, "a.zip")), "HTTP/1.1 304 Not Modified\r\n"
              "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nETag: \"3E8-1\"\r\nConnection: close\r\nDate: " +
                  std::string(DATE) + "\r\n\r\n");
}

TEST(BuildDownloadHeader, NamesTheFileInlineForWhatBrowsersShowAttachedOtherwise)
{
    // "中文 #%\"\\.txt" in UTF-8: every non-ASCII character becomes one "_" in the plain name.
    const std::string name = "\xE4\xB8\xAD\xE6\x96\x87 #%\"\\.txt";
    // %, the quote and the backslash also become "_" in the plain name, while filename* encodes
    // every byte.
    const std::string encoded = "filename=\"__ #___.txt\"; filename*=UTF-8''%E4%B8%AD%E6%96%87%20%23%25%22%5C.txt";
    const RangeChoice whole{RangeKind::Whole, 0, 1};
    EXPECT_NE(BuildDownloadHeader(Info(1, name, "text/plain"), whole).find("\r\nContent-Disposition: inline; " + encoded + "\r\n"),
              std::string::npos);
    EXPECT_NE(BuildDownloadHeader(Info(1, name, "application/octet-stream"), whole)
                  .find("\r\nContent-Disposition: attachment; " + encoded + "\r\n"),
              std::string::npos);
    for (const char* type : {"video/mp4", "video/x-matroska", "audio/mpeg", "image/jpeg", "application/pdf",
                             "text/plain", "text/vtt"}) {
        EXPECT_TRUE(IsShownInline(type)) << type;
    }
    // Inline is decided by the exact type; a longer or shorter type string does not count.
    for (const char* type : {"application/octet-stream", "application/x-subrip", "application/pdfx", "video"}) {
        EXPECT_FALSE(IsShownInline(type)) << type;
    }
}

TEST(ParseHttpDate, TheThreeFormsThatClientsSend)
{
    const int64_t of1994 = 784111777;
    // Three forms are accepted: the fixed form, the form with a full weekday and a two-digit year,
    // and the asctime form with a padded day. Only GMT is accepted, and each field is
    // range-checked.
    const struct {
        const char* text;
        bool ok;
        int64_t seconds;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", true, of1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", true, of1994},
        {"Sun Nov  6 08:49:37 1994", true, of1994},
        {"Thu, 01 Jan 1970 00:00:00 GMT", true, 0},
        {"Tue, 29 Feb 2000 01:01:01 GMT", true, 951786061},
        {"Sun, 07 Feb 2106 06:28:16 GMT", true, 4294967296LL},
        {"Wed, 01-Jan-20 00:00:00 GMT", true, 1577836800},    // two digits below 70: this century
        {"Sun, 06 Nov 1994 08:49:37 UTC", false, 0},
        {"Sun, 06 Nov 1994 08:49 GMT", false, 0},
        {"Sun, 06 Foo 1994 08:49:37 GMT", false, 0},
        {"Sun, 32 Nov 1994 08:49:37 GMT", false, 0},
        {"Sun, 06 Nov 1994 24:00:00 GMT", false, 0},
        {"Sun, 06 Nov 199 08:49:37 GMT", false, 0},
        {"\"3E8-1\"", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        int64_t seconds = 0;
        EXPECT_EQ(ParseHttpDate(c.text, &seconds), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(seconds, c.seconds) << c.text;
    }
    // Every formatted date parses back to the same second.
    for (const int64_t s : {int64_t{0}, of1994, int64_t{1700000000}, int64_t{4102444800}}) {
        int64_t back = -1;
        EXPECT_TRUE(ParseHttpDate(FormatHttpDate(s), &back));
        EXPECT_EQ(back, s);
    }
}

TEST(IsNotModified, TagsDecideBeforeDates)
{
    const std::string tag = "\"3E8-1\"";
    const int64_t modified = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    const int64_t now = 1700000000;
    // If-None-Match decides alone when present, and a weak tag, a list or * can match. Otherwise
    // If-Modified-Since means not modified when its date is not before the modification time and
    // not after now. An unreadable date counts as absent.
    const struct {
        const char* headers;
        bool notModified;
    } cases[] = {
        {"If-None-Match: \"3E8-1\"\r\n", true},
        {"If-None-Match: W/\"3E8-1\"\r\n", true},                 // weak comparison
        {"If-None-Match: \"a\", \"3E8-1\"\r\n", true},
        {"If-None-Match: *\r\n", true},
        {"If-None-Match: \"3E8-2\"\r\n", false},
        {"If-None-Match: 3E8-1\r\n", false},                      // not a quoted tag
        {"If-None-Match: \"3E8-2\"\r\nIf-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n", false},  // the tag wins
        {"If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n", true},
        {"If-Modified-Since: Mon, 07 Nov 1994 08:49:37 GMT\r\n", true},
        {"If-Modified-Since: Sun, 06 Nov 1994 08:49:36 GMT\r\n", false},
        {"If-Modified-Since: Sun Nov  6 08:49:37 1994\r\n", true},
        {"If-Modified-Since: Sat, 01 Jan 2100 00:00:00 GMT\r\n", false},  // after now: no date at all
        {"If-Modified-Since: yesterday\r\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Each case becomes a whole request head that ends in its blank line.
        const std::string request = std::string("GET /a HTTP/1.1\r\n") + c.headers + "\r\n";
        EXPECT_EQ(IsNotModified(request, tag, modified, now), c.notModified) << c.headers;
    }
}

}  // namespace
