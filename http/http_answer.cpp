// The answers of the download server, built from the file list and the file
// system; what they say, byte for byte, comes from http_format.cpp.
#include "http/http_answer.h"

#include <windows.h>

#include <mutex>

#include "app/ansi_text.h"
#include "app/bare_name.h"
#include "app/long_path.h"
#include "app/open_file_state.h"
#include "app/texts.h"
#include "http/http_format.h"

namespace {

// UTF-8 of one of the program's texts, for the pages.
std::string PageText(const char* text) { return Utf8FromWide(WideFromCp936(text)); }

// The function-local static is built on first use; C++ makes that initialisation run once even
// when several helper threads get here together.
const PageTexts& ListTexts()
{
    static const PageTexts texts = {PageText(TXT_PAGE_HEADING), PageText(TXT_PAGE_DOWNLOAD)};
    return texts;
}

// The status line comes from BuildRefusal; this picks only the page texts.
std::string RefusalBody(Refusal refusal)
{
    switch (refusal) {
    case Refusal::BadRequest:
        return BuildRefusalBody(PageText(TXT_PAGE_BAD_REQUEST), PageText(TXT_PAGE_BAD_REQUEST_DETAIL),
                                PageText(TXT_PAGE_BACK));
    case Refusal::NotFound:
        return BuildRefusalBody(PageText(TXT_PAGE_NOT_FOUND), PageText(TXT_PAGE_NOT_FOUND_DETAIL),
                                PageText(TXT_PAGE_BACK));
    // Unreadable breaks out to the 500 page below the switch.
    case Refusal::Unreadable:
        break;
    }
    return BuildRefusalBody(PageText(TXT_PAGE_UNREADABLE), PageText(TXT_PAGE_UNREADABLE_DETAIL), PageText(TXT_PAGE_BACK));
}

// The status line and headers of a whole answer, for HEAD.
std::string HeadOf(const std::string& answer)
{
    // The head ends after "\r\n\r\n", hence the extra 4. A text with no blank line is returned
    // whole.
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? answer : answer.substr(0, end + 4);
}

Answer RefusalAnswer(Refusal refusal, int64_t now, bool headOnly)
{
    const std::string whole = BuildRefusal(refusal, FormatHttpDate(now), RefusalBody(refusal));
    Answer answer;
    // For HEAD the refusal keeps its Content-Length but loses its body.
    answer.head = headOnly ? HeadOf(whole) : whole;
    return answer;
}

uint64_t FileTimeValue(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

int64_t FileSizeValue(DWORD high, DWORD low)
{
    // Joins the two 32-bit halves that the Win32 attribute data gives.
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// The name in the system's ANSI code page when that spells it exactly.
std::string LegacyName(const std::wstring& name)
{
    // A name that the ANSI code page cannot spell exactly does not survive the round trip and
    // gives empty. FindRequestedFile skips empty legacy names.
    const std::string ansi = AnsiFromWide(name);
    return AnsiToWide(ansi) == name ? ansi : std::string();
}

// The list's entries as the page and the look-up see them; with each file's
// size when `measure` (the page shows it).
std::vector<ListedFile> ListedFiles(const std::vector<std::wstring>& entries, bool measure)
{
    std::vector<ListedFile> files;
    for (const std::wstring& entry : entries) {
        const std::wstring bare = BareName(entry);
        // -1 means no size: the page does not measure, the attributes could not be read, or the
        // entry is a directory. BuildPageBody shows no size for it.
        int64_t size = -1;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (measure && GetFileAttributesExW(LongPath(entry).c_str(), GetFileExInfoStandard, &data) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            size = FileSizeValue(data.nFileSizeHigh, data.nFileSizeLow);
        }
        // The key hashes the full path, so two entries with the same bare name in different
        // folders get different keys. There is one ListedFile per entry, in the same order, which
        // lets AnswerRequest index `entries` with the position found.
        files.push_back(ListedFile{Utf8FromWide(bare), LegacyName(bare), EntryKey(Utf8FromWide(entry)), size});
    }
    return files;
}

// Clients that ask for the page at once mostly get the same page: they share
// one copy of it while they are sent it.
std::shared_ptr<const std::string> SharedPage(std::string page)
{
    static std::mutex lock;
    static std::shared_ptr<const std::string> last;
    const std::lock_guard<std::mutex> guard(lock);
    // The new page is compared with the last one in full. When they are equal, the pointer already
    // handed out is shared again; otherwise it is replaced, while earlier clients keep their copy
    // through their own shared_ptr.
    if (!last || *last != page) last = std::make_shared<const std::string>(std::move(page));
    return last;
}

Answer PageAnswer(const std::vector<std::wstring>& entries, int64_t now, bool headOnly)
{
    // Every request for the page measures every listed file again, so the sizes shown are current.
    const std::string body = BuildPageBody(ListTexts(), ListedFiles(entries, true));
    Answer answer;
    answer.head = BuildPageHeader(body.size(), FormatHttpDate(now));
    if (!headOnly) answer.text = SharedPage(body);
    return answer;
}

FileHandle OpenForReading(const std::wstring& path)
{
    const HANDLE file = OpenFileToRead(path);
    // Maps the failure value to null, so that `if (file)` tests it and the closer never runs on
    // INVALID_HANDLE_VALUE.
    return FileHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

Answer FileAnswer(const std::string& request, const std::wstring& path, int64_t now, bool headOnly)
{
    FileHandle file = OpenForReading(path);
    // Size and write time come from the open handle, so they describe the same file whose bytes
    // are sent.
    const std::optional<FileState> facts = file ? StateOfOpenFile(file.get()) : std::nullopt;
    if (!facts) return RefusalAnswer(Refusal::Unreadable, now, headOnly);
    const uint64_t written = facts->lastWriteTime;
    const std::string bare = Utf8FromWide(BareName(path));
    DownloadInfo info;
    info.size = static_cast<int64_t>(facts->size);
    info.utf8Name = bare;
    info.contentType = ContentTypeFor(bare);
    // The tag is built from the size and the raw file time, so any rewrite that changes either one
    // changes the tag.
    info.entityTag = MakeEntityTag(info.size, written);
    info.lastModified = FormatHttpDate(UnixSecondsFromFileTime(written));
    info.date = FormatHttpDate(now);

    Answer answer;
    // A conditional request that holds is answered with 304 before any Range header is looked at.
    if (IsNotModified(request, info.entityTag, UnixSecondsFromFileTime(written), now)) {
        answer.head = BuildNotModifiedHeader(info);
        return answer;
    }
    std::string range;
    std::string ifRange;
    const bool hasRange = FindHeader(request, "Range", &range);
    // A missing If-Range leaves the range valid. A present one that does not match makes
    // ChooseRange send the whole file.
    const bool current = !FindHeader(request, "If-Range", &ifRange) ||
                         IfRangeMatches(ifRange, info.entityTag, info.lastModified);
    const RangeChoice choice = ChooseRange(hasRange, range, current, info.size);
    answer.head = BuildDownloadHeader(info, choice);
    // No file is attached for HEAD, for 416, or when there are no bytes to send, as with a file of
    // size 0.
    if (headOnly || choice.kind == RangeKind::Unsatisfiable || choice.length == 0) return answer;
    // Ownership of the handle moves into the answer, so the file stays open while its bytes are
    // sent and is closed with the answer.
    answer.file = std::move(file);
    answer.fileOffset = choice.first;
    answer.fileLength = choice.length;
    return answer;
}

}  // namespace

void FileHandleCloser::operator()(void* file) const { CloseHandle(file); }

Answer AnswerRequest(const std::string& head, const std::vector<std::wstring>& entries, int64_t now)
{
    // The request text ends at its first NUL.
    const std::string request = head.substr(0, head.find('\0'));
    const bool headOnly = IsHeadRequest(request);
    const std::string path = ExtractRequestPath(request);
    if (IsPagePath(path)) return PageAnswer(entries, now, headOnly);

    // Name look-ups do not need sizes, so the files are not measured here.
    const int found = FindRequestedFile(ListedFiles(entries, false), RequestedName(path));
    if (found < 0) return RefusalAnswer(Refusal::NotFound, now, headOnly);
    return FileAnswer(request, entries[static_cast<size_t>(found)], now, headOnly);
}

// The request could not be read, so it cannot be known to be HEAD: the body is always included.
Answer BadRequestAnswer(int64_t now) { return RefusalAnswer(Refusal::BadRequest, now, false); }

int64_t UnixSecondsNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return UnixSecondsFromFileTime(FileTimeValue(now));
}

int64_t ReadFileAt(void* file, int64_t offset, char* buffer, size_t length)
{
    OVERLAPPED at = {};
    // OVERLAPPED carries the 64-bit offset as two 32-bit halves. This is what makes each read
    // independent of the handle's file pointer.
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD read = 0;
    // A length above MAXDWORD is cut to MAXDWORD; the caller gets a shorter count and reads on.
    const DWORD wanted = static_cast<DWORD>(length < MAXDWORD ? length : MAXDWORD);
    // A synchronous read at an explicit offset past the end fails with ERROR_HANDLE_EOF; that case
    // is reported as 0 bytes, not as an error.
    if (!ReadFile(file, buffer, wanted, &read, &at)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<int64_t>(read);
}
