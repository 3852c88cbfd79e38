// The download server's request parsing, page and headers, on their own.
#include "http/http_format.h"

#include <gtest/gtest.h>

#include "app/bare_name.h"
#include "app/texts.h"

namespace {

struct PathCase {
    const char* request;
    const char* path;
};

TEST(ExtractRequestPath, FollowsTheFirstTwoSpacesWhenGetIsAnywhere)
{
    const PathCase cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", "/"},
        {"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", "/index.html"},
        {"GET /a%20b.txt HTTP/1.1\r\n", "/a%20b.txt"},
        {"GET /?x=1 HTTP/1.0", "/?x=1"},                    // the query stays
        {"HEAD /file.txt HTTP/1.0\r\n\r\n", "/"},            // no "GET " at all
        {"POST /upload HTTP/1.0\r\n\r\n", "/"},
        {"GET /file.txt", "/"},                              // no second space
        {"GET", "/"},
        {"", "/"},
        {"GET  HTTP/1.0", ""},                               // empty path
        {"XGET /a b", "/a"},                                 // "GET " inside a word
        {"HEAD /a HTTP/1.0\r\nX: GET it\r\n", "/a"},        // "GET " later, spaces from the start
        {"PUT\r\nX: GET /y z", "GET"},                       // the first space is the header's
        {"GET\t/x HTTP/1.0 GET ", "HTTP/1.0"},               // only spaces separate
    };
    for (const PathCase& c : cases) EXPECT_EQ(ExtractRequestPath(c.request), c.path) << c.request;
}

TEST(RequestKind, OnlyRootAndIndexAreThePage)
{
    EXPECT_TRUE(IsPagePath("/"));
    EXPECT_TRUE(IsPagePath("/index.html"));
    for (const char* path : {"", "/index.html?x=1", "/?x=1", "/Index.html", "//", "/index.htm", "index.html"}) {
        EXPECT_FALSE(IsPagePath(path)) << path;
    }
    EXPECT_EQ(RequestedName("/a.txt"), "a.txt");
    EXPECT_EQ(RequestedName("xa.txt"), "a.txt");  // the first character goes, whatever it is
    EXPECT_EQ(RequestedName(""), "");
}

TEST(PercentEncoding, KeepsOnlyUnreservedAscii)
{
    EXPECT_EQ(PercentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(PercentEncode("a b#c%d?e&f/g\\h\"<'"), "a%20b%23c%25d%3Fe%26f%2Fg%5Ch%22%3C%27");
    EXPECT_EQ(PercentEncode("\xD6\xD0\xCE\xC4.txt"), "%D6%D0%CE%C4.txt");  // GBK bytes as they are
    EXPECT_EQ(PercentEncode(std::string("\0\x7F\xFF", 3)), "%00%7F%FF");
}

TEST(PercentEncoding, DecodesValidEscapesAndKeepsTheRest)
{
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
    EXPECT_EQ(PercentDecode(PercentEncode(everyByte)), everyByte);
}

TEST(HtmlEscape, MakesMarkupCharactersText)
{
    EXPECT_EQ(HtmlEscape("<script>alert('x')</script> & \"q\""),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
    EXPECT_EQ(HtmlEscape("\xD6\xD0 a.txt"), "\xD6\xD0 a.txt");
}

const std::string PAGE_HEAD = std::string("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><h2>") +
                              TXT_PAGE_HEADING + "</h2><ul>";

TEST(BuildPage, LinksEveryNameInOrder)
{
    EXPECT_EQ(BuildPage({"one.txt", "two.bin"}),
              PAGE_HEAD + "<li><a href=\"/one.txt\">one.txt</a></li><li><a href=\"/two.bin\">two.bin</a></li>" +
                  "</ul></body></html>");
    EXPECT_EQ(BuildPage({}), PAGE_HEAD + "</ul></body></html>");
    // The heading is the code page 936 spelling of "file list".
    EXPECT_EQ(std::string(TXT_PAGE_HEADING), "\xCE\xC4\xBC\xFE\xC1\xD0\xB1\xED");
}

TEST(BuildPage, NameIsEscapedTextAndEncodedLink)
{
    const std::string page = BuildPage({"\xD6\xD0 #1 <b>&'\"%.txt"});
    EXPECT_NE(page.find("<li><a href=\"/%D6%D0%20%231%20%3Cb%3E%26%27%22%25.txt\">"
                        "\xD6\xD0 #1 &lt;b&gt;&amp;&#39;&quot;%.txt</a></li>"),
              std::string::npos)
        << page;
}

TEST(BuildDownloadHeader, CarriesTheExactLength)
{
    EXPECT_EQ(BuildDownloadHeader(0, ""),
              "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(BuildDownloadHeader(8192, ""),
              "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 8192\r\n\r\n");
    EXPECT_EQ(BuildDownloadHeader(5368709120LL, ""),
              "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 5368709120\r\n\r\n");
}

TEST(BuildDownloadHeader, NamesTheSavedFile)
{
    EXPECT_EQ(BuildDownloadHeader(3, "a b.txt"),
              "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 3\r\n"
              "Content-Disposition: attachment; filename=\"a b.txt\"; filename*=UTF-8''a%20b.txt\r\n\r\n");
    // "中文 #%\"\\.txt" in UTF-8: every non-ASCII character becomes one "_" in the plain name.
    EXPECT_EQ(BuildDownloadHeader(1, "\xE4\xB8\xAD\xE6\x96\x87 #%\"\\.txt"),
              "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 1\r\n"
              "Content-Disposition: attachment; filename=\"__ #___.txt\"; "
              "filename*=UTF-8''%E4%B8%AD%E6%96%87%20%23%25%22%5C.txt\r\n\r\n");
}

TEST(FindEntry, FirstEntryWhoseBareNameMatches)
{
    const std::vector<std::string> entries = {"C:\\a\\x.txt", "D:/b/X.txt", "C:\\c\\x.txt", "y.txt", "C:\\d\\"};
    EXPECT_EQ(FindEntryByBareName(entries, "x.txt"), 0);
    EXPECT_EQ(FindEntryByBareName(entries, "X.txt"), 1);  // case counts
    EXPECT_EQ(FindEntryByBareName(entries, "y.txt"), 3);
    EXPECT_EQ(FindEntryByBareName(entries, "a\\x.txt"), -1);
    EXPECT_EQ(FindEntryByBareName(entries, "z.txt"), -1);
    EXPECT_EQ(FindEntryByBareName(entries, ""), -1);  // not the entry that ends in a separator
    EXPECT_EQ(FindEntryByBareName({}, "x.txt"), -1);
}

TEST(FindRequestedEntry, DecodedNameFirstThenTheRawOne)
{
    const std::vector<std::string> entries = {"C:\\f\\a b.txt", "C:\\f\\100%.txt", "C:\\f\\a%41.txt",
                                              "C:\\f\\\xD6\xD0.txt", "C:\\f\\x#1.txt"};
    EXPECT_EQ(FindRequestedEntry(entries, "a%20b.txt"), 0);        // what a browser sends
    EXPECT_EQ(FindRequestedEntry(entries, "a b.txt"), 0);          // raw bytes
    EXPECT_EQ(FindRequestedEntry(entries, "100%25.txt"), 1);
    EXPECT_EQ(FindRequestedEntry(entries, "100%.txt"), 1);         // raw: a "%" without hex digits
    EXPECT_EQ(FindRequestedEntry(entries, "a%2541.txt"), 2);       // the link of "a%41.txt"
    EXPECT_EQ(FindRequestedEntry(entries, "a%41.txt"), 2);         // raw: decodes to "aA.txt", not listed
    EXPECT_EQ(FindRequestedEntry(entries, "%D6%D0.txt"), 3);
    EXPECT_EQ(FindRequestedEntry(entries, "\xD6\xD0.txt"), 3);
    EXPECT_EQ(FindRequestedEntry(entries, "x%231.txt"), 4);
    EXPECT_EQ(FindRequestedEntry(entries, "%5Cf%5Ca%20b.txt"), -1);  // no way out of the bare names
    EXPECT_EQ(FindRequestedEntry(entries, "nothing.txt"), -1);
    EXPECT_EQ(FindRequestedEntry(entries, ""), -1);
}

TEST(FindRequestedEntry, EveryLinkOnThePageLeadsToItsOwnEntry)
{
    const std::vector<std::string> entries = {"C:\\f\\%41", "C:\\f\\A", "C:\\f\\\xD6\xD0", "C:\\f\\ #&<>'\"%25%"};
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string link = PercentEncode(BareName(entries[i]));
        EXPECT_EQ(FindRequestedEntry(entries, link), static_cast<int>(i)) << entries[i];
    }
}

}  // namespace
