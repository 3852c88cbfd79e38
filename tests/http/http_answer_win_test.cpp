// The download server's answers from real files under Wine: names that code
// page 936 cannot spell and paths past 259 characters listed, linked and
// read exactly; one bare name in two folders; a listed index.html; more
// open downloads than the C runtime's streams allowed; files that a download
// holds open stay the user's to rename or delete.
#include "http/http_answer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ansi_text.h"
#include "app/long_path.h"
#include "http/http_format.h"

namespace {

// 보고서.txt, Señor.pdf, 😀.txt, 新建文本文档.txt, naïve.mp4
const std::wstring REPORT = L"\uBCF4\uACE0\uC11C.txt";
const std::wstring SENOR = L"Se\u00F1or.pdf";
// One character outside the Basic Multilingual Plane, so on Windows it takes two wchar_t units in
// this string.
const std::wstring EMOJI = L"\U0001F600.txt";
const std::wstring NEW_TEXT = L"\u65B0\u5EFA\u6587\u672C\u6587\u6863.txt";
const std::wstring NAIVE = L"na\u00EFve.mp4";

constexpr int64_t NOW = 1700000000;  // Tue, 14 Nov 2023 22:13:20 GMT
// Downloads held open together in the last test; each keeps its own file handle until the vector
// holding them is cleared.
constexpr size_t OPEN_AT_ONCE = 600;
// Each of the three nested folders in SetUp gets a name this long, so the deep file sits more than
// 3 × 121 = 363 characters below the temp root, past the 259 that the first test asserts.
constexpr size_t LONG_FOLDER_LENGTH = 120;

// Scratch folder for one fixture. gtest builds a fresh fixture for each test, so each test writes
// its files into a new tree, and the destructor removes that tree. Every path goes through
// LongPath before reaching a Win32 call, so paths past MAX_PATH work too.
class Folder {
public:
    Folder()
    {
        wchar_t temp[MAX_PATH];
        // GetTempPathW ends its result with a backslash, so the folder name is appended directly;
        // the process ID keeps test processes that run at the same time apart.
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"ft-http-answer-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(LongPath(root_).c_str(), nullptr);
    }

    ~Folder() { Remove(root_); }

    // Copies are deleted so that two objects never remove the same tree.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Creates one folder directly under the root and returns its plain path; callers still wrap it
    // in LongPath for Win32 calls.
    std::wstring Sub(const std::wstring& name)
    {
        const std::wstring path = root_ + L"\\" + name;
        CreateDirectoryW(LongPath(path).c_str(), nullptr);
        return path;
    }

    // CREATE_ALWAYS replaces any earlier file of that name; the returned plain path is what the
    // fixture lists as an entry.
    static std::wstring Write(const std::wstring& folder, const std::wstring& name, const std::string& content)
    {
        const std::wstring path = folder + L"\\" + name;
        const HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }

    const std::wstring& Root() const { return root_; }

private:
    // Works depth-first: files are deleted and subfolders emptied before RemoveDirectoryW, which
    // only removes an empty folder.
    static void Remove(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(LongPath(folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                // FindFirstFileW also reports the folder itself and its parent; following them
                // would recurse forever or climb out of the tree.
                if (name == L"." || name == L"..") continue;
                const std::wstring path = folder + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(path);
                } else {
                    DeleteFileW(LongPath(path).c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(LongPath(folder).c_str());
    }

    std::wstring root_;
};

// The link goes in unchanged, so callers pass it already percent-encoded; the trailing blank line
// completes the request head.
std::string Get(const std::string& link) { return "GET " + link + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

// The whole body of an answer: its page, or its file read to the end.
std::string Body(const Answer& answer)
{
    // A page answer carries its text and a file answer carries an open file with the offset and
    // length to serve; an answer with neither yields an empty body.
    if (answer.text) return *answer.text;
    std::string body;
    if (!answer.file) return body;
    std::vector<char> buffer(static_cast<size_t>(answer.fileLength));
    const int64_t got = ReadFileAt(answer.file.get(), answer.fileOffset, buffer.data(), buffer.size());
    // A failed or empty read, where got is zero or less, leaves the body empty.
    if (got > 0) body.assign(buffer.data(), static_cast<size_t>(got));
    return body;
}

// The status line is the head up to its first CRLF, or the whole head if it has none.
std::string StatusOf(const Answer& answer) { return answer.head.substr(0, answer.head.find("\r\n")); }

// Returns an empty string both when the header is missing and when its value is empty, so a test
// expecting "" cannot tell the two apart.
std::string HeaderOf(const Answer& answer, const char* name)
{
    std::string value;
    FindHeader(answer.head, name, &value);
    return value;
}

// The links of the page, in order.
std::vector<std::string> NameLinks(const std::string& page)
{
    std::vector<std::string> links;
    // Only list items start with this prefix, so the extra save link inside an item is skipped and
    // each entry yields one link; 13 is the prefix's length, which moves past it to the href
    // value.
    for (size_t at = page.find("<li><a href=\""); at != std::string::npos; at = page.find("<li><a href=\"", at)) {
        at += 13;
        links.push_back(page.substr(at, page.find('"', at) - at));
    }
    return links;
}

// A written file's path and the exact bytes put in it.
struct Listed {
    std::wstring path;
    std::string content;
};

class AnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two folders, so the same bare name can be listed twice from different places.
        const std::wstring one = folder_.Sub(L"camera1");
        const std::wstring two = folder_.Sub(L"camera2");
        // A folder deep enough that its files' paths pass 259 characters.
        std::wstring deep = folder_.Root();
        for (int i = 0; i < 3; ++i) {
            deep += L"\\" + std::wstring(LONG_FOLDER_LENGTH, L'd');
            CreateDirectoryW(LongPath(deep).c_str(), nullptr);
        }
        // The order sets the indexes the tests use: 0 to 3 have names listed once, 4 repeats the
        // name of 3, 5 is index.html and 6 is the deep file. 7 and 8 share DSC0001.JPG, with
        // camera2 first, so 7 gets the plain link.
        const struct {
            std::wstring folder;
            std::wstring name;
        } files[] = {
            {one, REPORT}, {one, SENOR}, {one, EMOJI}, {one, NEW_TEXT}, {two, NEW_TEXT},
            {one, L"index.html"}, {deep, NAIVE}, {two, L"DSC0001.JPG"}, {one, L"DSC0001.JPG"},
        };
        for (const auto& file : files) {
            // Each file holds its own full path, so a link that serves another file of the same
            // name shows up as a content mismatch.
            const std::string content = "content of " + Utf8FromWide(file.folder + L"\\" + file.name);
            listed_.push_back(Listed{Folder::Write(file.folder, file.name, content), content});
        }
        // entries_ is what AnswerRequest receives: the same paths, in the same order as listed_.
        for (const Listed& file : listed_) entries_.push_back(file.path);
    }

    Folder folder_;
    std::vector<Listed> listed_;
    std::vector<std::wstring> entries_;
};

TEST_F(AnswerTest, EveryListedEntryHasALinkThatServesExactlyItsFile)
{
    ASSERT_GT(listed_[6].path.size(), 259u);
    const Answer page = AnswerRequest(Get("/"), entries_, NOW);
    // The page answers with HTTP/1.0, while the file downloads below answer with HTTP/1.1.
    ASSERT_EQ(StatusOf(page), "HTTP/1.0 200 OK");
    const std::vector<std::string> links = NameLinks(Body(page));
    ASSERT_EQ(links.size(), listed_.size());
    for (size_t i = 0; i < listed_.size(); ++i) {
        // The bare name is everything after the last backslash, in UTF-8.
        const std::string name = Utf8FromWide(listed_[i].path.substr(listed_[i].path.rfind(L'\\') + 1));
        // Shown under its exact name, with its size.
        EXPECT_NE(Body(page).find(">" + HtmlEscape(name) + "</a> (" + ReadableSize(static_cast<int64_t>(
                                                                            listed_[i].content.size())) + ")"),
                  std::string::npos)
            << name;
        const Answer answer = AnswerRequest(Get(links[i]), entries_, NOW);
        EXPECT_EQ(StatusOf(answer), "HTTP/1.1 200 OK") << links[i];
        EXPECT_EQ(Body(answer), listed_[i].content) << links[i];
        EXPECT_NE(HeaderOf(answer, "Content-Disposition").find("filename*=UTF-8''" + PercentEncode(name)),
                  std::string::npos)
            << links[i];
        // The Date header comes from the time passed in, not from the clock.
        EXPECT_EQ(HeaderOf(answer, "Date"), "Tue, 14 Nov 2023 22:13:20 GMT");
    }
    // The plain links of names that are listed once, percent-encoded UTF-8 as always.
    EXPECT_EQ(links[0], "/%EB%B3%B4%EA%B3%A0%EC%84%9C.txt");
    EXPECT_EQ(links[1], "/Se%C3%B1or.pdf");
    EXPECT_EQ(links[2], "/%F0%9F%98%80.txt");
    EXPECT_EQ(links[3], "/" + PercentEncode(Utf8FromWide(NEW_TEXT)));
    // The second of one name, and a listed index.html, by their keys.
    EXPECT_EQ(links[4], "/" + EntryKey(Utf8FromWide(listed_[4].path)) + links[3]);
    EXPECT_EQ(links[5], "/" + EntryKey(Utf8FromWide(listed_[5].path)) + "/index.html");
    // A listed index.html does not take over the page path; it is reached only through its keyed
    // link.
    EXPECT_EQ(StatusOf(AnswerRequest(Get("/index.html"), entries_, NOW)), "HTTP/1.0 200 OK");  // still the page
    EXPECT_EQ(HeaderOf(AnswerRequest(Get(links[5]), entries_, NOW), "Content-Type"), "application/octet-stream");
}

TEST_F(AnswerTest, ShownFilesInlineOthersAttachedMissingOnesAShortPage)
{
    // ñ is two UTF-8 bytes but becomes a single underscore in the plain filename; a PDF is shown
    // inline.
    EXPECT_EQ(HeaderOf(AnswerRequest(Get("/Se%C3%B1or.pdf"), entries_, NOW), "Content-Disposition"),
              "inline; filename=\"Se_or.pdf\"; filename*=UTF-8''Se%C3%B1or.pdf");
    EXPECT_EQ(HeaderOf(AnswerRequest(Get("/index.html"), entries_, NOW), "Content-Disposition"), "");
    // Deleting a listed file turns its link into a 500 answer rather than a 404: the name is still
    // listed but cannot be opened.
    DeleteFileW(LongPath(listed_[1].path).c_str());
    const Answer gone = AnswerRequest(Get("/Se%C3%B1or.pdf"), entries_, NOW);
    EXPECT_EQ(StatusOf(gone), "HTTP/1.0 500 Internal Server Error");
    EXPECT_NE(gone.head.find(Utf8FromWide(L"\u65E0\u6CD5\u8BFB\u53D6")), std::string::npos);  // 无法读取
    // A name that is not in the list gives 404, still with the Date header.
    const Answer unknown = AnswerRequest(Get("/nothing.txt"), entries_, NOW);
    EXPECT_EQ(StatusOf(unknown), "HTTP/1.0 404 Not Found");
    EXPECT_NE(unknown.head.find(Utf8FromWide(L"\u627E\u4E0D\u5230")), std::string::npos);  // 找不到
    EXPECT_EQ(HeaderOf(unknown, "Date"), "Tue, 14 Nov 2023 22:13:20 GMT");
}

TEST_F(AnswerTest, NotModifiedWhenTheClientHoldsThisVersion)
{
    const Answer first = AnswerRequest(Get("/Se%C3%B1or.pdf"), entries_, NOW);
    const std::string tag = HeaderOf(first, "ETag");
    const std::string date = HeaderOf(first, "Last-Modified");
    // The request line alone; each case appends its headers and the closing blank line.
    const std::string link = "GET /Se%C3%B1or.pdf HTTP/1.1\r\n";
    const struct {
        std::string headers;
        const char* status;
    } cases[] = {
        {"If-None-Match: " + tag + "\r\n", "HTTP/1.1 304 Not Modified"},
        {"If-Modified-Since: " + date + "\r\n", "HTTP/1.1 304 Not Modified"},
        {"If-None-Match: \"0-0\"\r\nIf-Modified-Since: " + date + "\r\n", "HTTP/1.1 200 OK"},
        {"If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n", "HTTP/1.1 200 OK"},
    };
    for (const auto& c : cases) {
        // Now is moved far ahead so that the file's real modification time, set when SetUp wrote
        // it, is not later than now; an If-Modified-Since date after now is ignored.
        const Answer answer = AnswerRequest(link + c.headers + "\r\n", entries_, NOW + 1000000000);
        EXPECT_EQ(StatusOf(answer), c.status) << c.headers;
        // A 304 holds no open file and repeats the same ETag.
        if (StatusOf(answer) == "HTTP/1.1 304 Not Modified") {
            EXPECT_FALSE(answer.file);
            EXPECT_EQ(HeaderOf(answer, "ETag"), tag);
        }
    }
}

TEST_F(AnswerTest, ManyDownloadsOpenAtOnceAndTheFileStaysTheUsers)
{
    std::vector<Answer> open;
    // An ASSERT on each opening stops at the first failure and reports its count.
    for (size_t i = 0; i < OPEN_AT_ONCE; ++i) {
        open.push_back(AnswerRequest(Get("/DSC0001.JPG"), entries_, NOW));
        ASSERT_TRUE(open.back().file) << "download " << i + 1;
    }
    EXPECT_EQ(Body(open.back()), listed_[7].content);
    // Renamed and deleted while every download holds it open.
    const std::wstring moved = listed_[7].path + L".moved";
    // Rename and delete succeed while every answer still holds the file open.
    EXPECT_TRUE(MoveFileW(LongPath(listed_[7].path).c_str(), LongPath(moved).c_str()));
    EXPECT_TRUE(DeleteFileW(LongPath(moved).c_str()));
    EXPECT_EQ(Body(open.front()), listed_[7].content);  // what was opened is still read
    // Clearing closes every handle; only then does the pending delete complete and the moved name
    // vanish.
    open.clear();
    EXPECT_EQ(GetFileAttributesW(LongPath(moved).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
