// The answers of the download server, built from the file list and the file
// system; what they say, byte for byte, comes from http_format.cpp.
#include "http/http_answer.h"

#include <windows.h>

#include <mutex>
#include <vector>

#include "app/ansi_text.h"
#include "app/bare_name.h"
#include "app/file_list.h"
#include "app/texts.h"
#include "http/http_format.h"

namespace {

std::shared_ptr<const std::string> SharedText(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

// The status line and headers of a fixed answer, for HEAD.
std::string HeadOf(const std::string& answer)
{
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? answer : answer.substr(0, end + 4);
}

Answer FixedAnswer(const char* text, bool headOnly)
{
    Answer answer;
    answer.head = SharedText(headOnly ? HeadOf(text) : std::string(text));
    return answer;
}

std::vector<std::string> NarrowFileListEntries()
{
    std::vector<std::string> entries;
    for (const std::wstring& entry : FileListEntries()) entries.push_back(AnsiFromWide(entry));
    return entries;
}

// The list's entries as the page and the look-up see them; with each file's
// size when `measure` (the page shows it).
std::vector<ListedFile> ListedFiles(const std::vector<std::string>& entries, bool measure)
{
    std::vector<ListedFile> files;
    for (const std::string& entry : entries) {
        const std::string bare = BareName(entry);
        int64_t size = -1;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (measure && GetFileAttributesExA(entry.c_str(), GetFileExInfoStandard, &data) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        }
        files.push_back(ListedFile{bare, Utf8FromAnsi(bare), size});
    }
    return files;
}

// Clients that ask for the page at once mostly get the same page: they share
// one copy of it while they are sent it. The two are never destroyed, as a
// helper thread may still build a page while the process exits.
std::shared_ptr<const std::string> SharedPage(std::string page)
{
    static std::mutex& lock = *new std::mutex;
    static std::shared_ptr<const std::string>& last = *new std::shared_ptr<const std::string>;
    const std::lock_guard<std::mutex> guard(lock);
    if (!last || *last != page) last = SharedText(std::move(page));
    return last;
}

Answer PageAnswer(bool headOnly)
{
    const std::vector<ListedFile> files = ListedFiles(NarrowFileListEntries(), true);
    const std::string body = BuildPageBody(Utf8FromAnsi(TXT_PAGE_HEADING), files);
    Answer answer;
    answer.head = SharedPage(BuildPageHeader(body.size()) + (headOnly ? std::string() : body));
    return answer;
}

uint64_t LastWriteTime(const std::string& path, bool* ok)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    *ok = GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != 0;
    if (!*ok) return 0;
    return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

Answer FileAnswer(const std::string& request, const std::string& path, bool headOnly)
{
    std::unique_ptr<std::ifstream> file(new std::ifstream(path, std::ios::binary | std::ios::ate));
    const std::streamoff end = *file ? static_cast<std::streamoff>(file->tellg()) : -1;
    bool measured = false;
    const uint64_t written = LastWriteTime(path, &measured);
    if (end < 0 || !measured) return FixedAnswer(HTTP_SERVER_ERROR_ANSWER, headOnly);

    const std::string bare = BareName(path);
    DownloadInfo info;
    info.size = static_cast<int64_t>(end);
    info.utf8Name = Utf8FromAnsi(bare);
    info.contentType = ContentTypeFor(bare);
    info.entityTag = MakeEntityTag(info.size, written);
    info.lastModified = FormatHttpDate(UnixSecondsFromFileTime(written));

    std::string range;
    std::string ifRange;
    const bool hasRange = FindHeader(request, "Range", &range);
    const bool current = !FindHeader(request, "If-Range", &ifRange) ||
                         IfRangeMatches(ifRange, info.entityTag, info.lastModified);
    const RangeChoice choice = ChooseRange(hasRange, range, current, info.size);

    Answer answer;
    answer.head = SharedText(BuildDownloadHeader(info, choice));
    if (headOnly || choice.kind == RangeKind::Unsatisfiable || choice.length == 0) return answer;
    file->seekg(choice.first);
    answer.file = std::move(file);
    answer.bodyLength = choice.length;
    return answer;
}

}  // namespace

Answer AnswerRequest(const std::string& head)
{
    // The request text ends at its first NUL.
    const std::string request = head.substr(0, head.find('\0'));
    const bool headOnly = IsHeadRequest(request);
    const std::string path = ExtractRequestPath(request);
    if (IsPagePath(path)) return PageAnswer(headOnly);

    const std::vector<std::string> entries = NarrowFileListEntries();
    const int found = FindRequestedFile(ListedFiles(entries, false), RequestedName(path));
    if (found < 0) return FixedAnswer(HTTP_NOT_FOUND_ANSWER, headOnly);
    return FileAnswer(request, entries[static_cast<size_t>(found)], headOnly);
}

Answer BadRequestAnswer() { return FixedAnswer(HTTP_BAD_REQUEST_ANSWER, false); }
