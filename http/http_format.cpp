#include "http/http_format.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "app/bare_name.h"
#include "app/texts.h"

const char HTTP_BAD_REQUEST_ANSWER[] = "HTTP/1.0 400 Bad Request\r\n\r\nBad request";
const char HTTP_NOT_FOUND_ANSWER[] = "HTTP/1.0 404 Not Found\r\n\r\nFile not found";
const char HTTP_SERVER_ERROR_ANSWER[] = "HTTP/1.0 500 Internal Server Error\r\n\r\n";

namespace {

const char GET_MARK[] = "GET ";
const char HEAD_METHOD[] = "HEAD ";
const char ROOT_PATH[] = "/";
const char INDEX_PATH[] = "/index.html";

// The page is UTF-8 whatever the system's code page, says so twice (for
// clients that read only one of the two), and fits a phone's screen.
const char PAGE_HEADER_START[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
const char PAGE_START[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
const char PAGE_STYLE[] =
    "</title><style>body{font-family:sans-serif;margin:1em;line-height:1.5}"
    "li{margin:.6em 0;overflow-wrap:anywhere}</style></head><body><h2>";
const char PAGE_LIST_START[] = "</h2><ul>";
const char PAGE_END[] = "</ul></body></html>";

// Downloads are answered as HTTP/1.1, whose ranges they offer: browsers take
// validators for strong (and so resume an interrupted download) only from
// an HTTP/1.1 answer. The connection still closes after every answer.
const char STATUS_WHOLE[] = "HTTP/1.1 200 OK\r\n";
const char STATUS_PARTIAL[] = "HTTP/1.1 206 Partial Content\r\n";
const char STATUS_UNSATISFIABLE[] = "HTTP/1.1 416 Range Not Satisfiable\r\n";
const char DISPOSITION_START[] = "Content-Disposition: attachment; filename=\"";
const char DISPOSITION_UTF8[] = "\"; filename*=UTF-8''";
const char LINE_END[] = "\r\n";
const char RANGE_UNIT[] = "bytes=";

// Stands in the plain filename parameter for every character that an old
// client could not take there.
constexpr char FALLBACK_CHARACTER = '_';

const char HEX_DIGITS[] = "0123456789ABCDEF";
const char OCTET_STREAM[] = "application/octet-stream";

struct TypeByExtension {
    const char* extension;  // lower case, without the dot
    const char* type;
};

const TypeByExtension CONTENT_TYPES[] = {
    {"mp4", "video/mp4"},        {"m4v", "video/mp4"},        {"mkv", "video/x-matroska"},
    {"webm", "video/webm"},      {"mov", "video/quicktime"},  {"avi", "video/x-msvideo"},
    {"wmv", "video/x-ms-wmv"},   {"flv", "video/x-flv"},      {"ts", "video/mp2t"},
    {"m2ts", "video/mp2t"},      {"mts", "video/mp2t"},       {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},      {"3gp", "video/3gpp"},       {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},        {"aac", "audio/aac"},        {"flac", "audio/flac"},
    {"wav", "audio/wav"},        {"ogg", "audio/ogg"},        {"oga", "audio/ogg"},
    {"opus", "audio/ogg"},       {"wma", "audio/x-ms-wma"},   {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},      {"png", "image/png"},        {"gif", "image/gif"},
    {"webp", "image/webp"},      {"bmp", "image/bmp"},        {"heic", "image/heic"},
    {"pdf", "application/pdf"},  {"txt", "text/plain"},       {"srt", "application/x-subrip"},
    {"vtt", "text/vtt"},
};

const char* const WEEKDAYS[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday
const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr int64_t SECONDS_PER_DAY = 86400;
// Windows file times count 100 ns steps from 1601-01-01.
constexpr uint64_t FILE_TIME_TICKS_PER_SECOND = 10000000;
constexpr uint64_t FILE_TIME_OF_1970 = 116444736000000000ULL;

constexpr int64_t KIBI = 1024;

bool IsUnreserved(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The name for the plain filename parameter: printable ASCII only, with each
// other character (a whole UTF-8 sequence), the quote, the backslash and the
// percent sign replaced, since some clients decode escapes there.
std::string AsciiFallbackName(const std::string& utf8Name)
{
    std::string fallback;
    for (size_t i = 0; i < utf8Name.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(utf8Name[i]);
        if (byte >= 0x80) {
            while (i + 1 < utf8Name.size() && IsUtf8Continuation(static_cast<unsigned char>(utf8Name[i + 1]))) ++i;
            fallback += FALLBACK_CHARACTER;
        } else if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\' || byte == '%') {
            fallback += FALLBACK_CHARACTER;
        } else {
            fallback += static_cast<char>(byte);
        }
    }
    return fallback;
}

// The name as the page shows and links it: UTF-8 where it has that form.
const std::string& ShownName(const ListedFile& file) { return file.utf8Name.empty() ? file.bareName : file.utf8Name; }

// A run of decimal digits from `pos`, saturating far beyond any file size;
// false when there is no digit. `pos` is left after the digits.
bool ParseDigits(const std::string& text, size_t* pos, int64_t* value)
{
    const size_t start = *pos;
    int64_t result = 0;
    while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') {
        const int digit = text[*pos] - '0';
        result = result > (std::numeric_limits<int64_t>::max() - digit) / 10 ? std::numeric_limits<int64_t>::max()
                                                                              : result * 10 + digit;
        ++*pos;
    }
    *value = result;
    return *pos > start;
}

std::string ToHex(uint64_t value)
{
    if (value == 0) return "0";
    std::string digits;
    for (; value > 0; value >>= 4) digits.insert(digits.begin(), HEX_DIGITS[value & 0x0F]);
    return digits;
}

// Year, month (1-12) and day of a count of days since 1970-01-01, in the
// proleptic Gregorian calendar.
void CivilFromDays(int64_t days, int64_t* year, int* month, int* day)
{
    days += 719468;  // from 0000-03-01
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    *month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

RangeChoice WholeFile(int64_t size) { return RangeChoice{RangeKind::Whole, 0, size}; }

RangeChoice Unsatisfiable() { return RangeChoice{RangeKind::Unsatisfiable, 0, 0}; }

void AddHeader(std::string* header, const char* name, const std::string& value)
{
    *header += name;
    *header += ": ";
    *header += value;
    *header += LINE_END;
}

}  // namespace

RequestProgress CheckRequest(const std::string& received, size_t* headLength)
{
    const size_t limit = received.size() < static_cast<size_t>(HTTP_MAX_REQUEST) ? received.size()
                                                                                  : static_cast<size_t>(HTTP_MAX_REQUEST);
    for (size_t i = received.find('\n'); i != std::string::npos && i < limit; i = received.find('\n', i + 1)) {
        size_t end = 0;
        if (i + 1 < limit && received[i + 1] == '\n') end = i + 2;
        if (i + 2 < limit && received[i + 1] == '\r' && received[i + 2] == '\n') end = i + 3;
        if (end != 0) {
            *headLength = end;
            return RequestProgress::Complete;
        }
    }
    return received.size() >= static_cast<size_t>(HTTP_MAX_REQUEST) ? RequestProgress::TooLong
                                                                     : RequestProgress::Incomplete;
}

bool IsHeadRequest(const std::string& request) { return request.compare(0, sizeof HEAD_METHOD - 1, HEAD_METHOD) == 0; }

std::string ExtractRequestPath(const std::string& request)
{
    if (!IsHeadRequest(request) && request.find(GET_MARK) == std::string::npos) return ROOT_PATH;
    const std::string::size_type first = request.find(' ');
    const std::string::size_type second = request.find(' ', first + 1);
    if (second == std::string::npos) return ROOT_PATH;
    return request.substr(first + 1, second - first - 1);
}

bool FindHeader(const std::string& request, const char* name, std::string* value)
{
    size_t lineStart = request.find('\n');
    while (lineStart != std::string::npos) {
        ++lineStart;
        const size_t lineEnd = request.find('\n', lineStart);
        std::string line = request.substr(lineStart, lineEnd == std::string::npos ? std::string::npos
                                                                                  : lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) return false;  // the blank line: no headers after it
        const size_t colon = line.find(':');
        if (colon != std::string::npos && EqualIgnoringCase(line.substr(0, colon), name)) {
            *value = TrimBlanks(line.substr(colon + 1));
            return true;
        }
        lineStart = lineEnd;
    }
    return false;
}

bool IsPagePath(const std::string& path) { return path == ROOT_PATH || path == INDEX_PATH; }

std::string RequestedName(const std::string& path) { return path.empty() ? std::string() : path.substr(1); }

std::string PercentEncode(const std::string& bytes)
{
    std::string encoded;
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += HEX_DIGITS[byte >> 4];
            encoded += HEX_DIGITS[byte & 0x0F];
        }
    }
    return encoded;
}

std::string PercentDecode(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string HtmlEscape(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

std::string ReadableSize(int64_t bytes)
{
    static const char* const UNITS[] = {TXT_SIZE_KB, TXT_SIZE_MB, TXT_SIZE_GB, TXT_SIZE_TB};
    constexpr int UNIT_COUNT = sizeof UNITS / sizeof UNITS[0];
    char text[64];
    if (bytes < KIBI) {
        std::snprintf(text, sizeof text, "%lld %s", static_cast<long long>(bytes), TXT_SIZE_BYTES);
        return text;
    }
    double value = static_cast<double>(bytes) / KIBI;
    int unit = 0;
    // Moves on while the rounded figure would read 1024 or more.
    while (value >= KIBI - 0.5 && unit + 1 < UNIT_COUNT) {
        value /= KIBI;
        ++unit;
    }
    if (value < 9.95) {
        std::snprintf(text, sizeof text, "%.1f %s", value, UNITS[unit]);
    } else {
        std::snprintf(text, sizeof text, "%.0f %s", value, UNITS[unit]);
    }
    return text;
}

std::string BuildPageBody(const std::string& utf8Heading, const std::vector<ListedFile>& files)
{
    const std::string heading = HtmlEscape(utf8Heading);
    std::string page = PAGE_START + heading + PAGE_STYLE + heading + PAGE_LIST_START;
    for (const ListedFile& file : files) {
        const std::string& name = ShownName(file);
        page += "<li><a href=\"/" + PercentEncode(name) + "\">" + HtmlEscape(name) + "</a>";
        if (file.size >= 0) page += " (" + ReadableSize(file.size) + ")";
        page += "</li>";
    }
    page += PAGE_END;
    return page;
}

std::string BuildPageHeader(size_t bodyLength)
{
    return PAGE_HEADER_START + std::to_string(bodyLength) + LINE_END + LINE_END;
}

int FindEntryByBareName(const std::vector<std::string>& entries, const std::string& name)
{
    if (name.empty()) return -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (BareName(entries[i]) == name) return static_cast<int>(i);
    }
    return -1;
}

int FindRequestedFile(const std::vector<ListedFile>& files, const std::string& requestedName)
{
    const std::string decoded = PercentDecode(requestedName);
    if (decoded.empty()) return -1;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].utf8Name == decoded) return static_cast<int>(i);
    }
    for (const std::string* name : {&decoded, &requestedName}) {
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i].bareName == *name) return static_cast<int>(i);
        }
    }
    return -1;
}

const char* ContentTypeFor(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return OCTET_STREAM;
    const std::string extension = name.substr(dot + 1);
    for (const TypeByExtension& known : CONTENT_TYPES) {
        if (EqualIgnoringCase(extension, known.extension)) return known.type;
    }
    return OCTET_STREAM;
}

int64_t UnixSecondsFromFileTime(uint64_t fileTime)
{
    const int64_t ticks = fileTime >= FILE_TIME_OF_1970 ? static_cast<int64_t>(fileTime - FILE_TIME_OF_1970)
                                                        : -static_cast<int64_t>(FILE_TIME_OF_1970 - fileTime);
    const int64_t seconds = ticks / static_cast<int64_t>(FILE_TIME_TICKS_PER_SECOND);
    // Whole seconds towards the past, also before 1970.
    return ticks % static_cast<int64_t>(FILE_TIME_TICKS_PER_SECOND) < 0 ? seconds - 1 : seconds;
}

std::string FormatHttpDate(int64_t unixSeconds)
{
    int64_t days = unixSeconds / SECONDS_PER_DAY;
    int64_t secondOfDay = unixSeconds % SECONDS_PER_DAY;
    if (secondOfDay < 0) {
        secondOfDay += SECONDS_PER_DAY;
        --days;
    }
    int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, &year, &month, &day);
    const int weekday = static_cast<int>(((days % 7) + 7) % 7);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04lld %02d:%02d:%02d GMT", WEEKDAYS[weekday], day, MONTHS[month - 1],
                  static_cast<long long>(year), static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
    return text;
}

std::string MakeEntityTag(int64_t size, uint64_t fileTime)
{
    return "\"" + ToHex(static_cast<uint64_t>(size)) + "-" + ToHex(fileTime) + "\"";
}

bool IfRangeMatches(const std::string& ifRange, const std::string& entityTag, const std::string& lastModified)
{
    if (ifRange.empty()) return false;
    if (ifRange[0] == '"') return ifRange == entityTag;
    if (ifRange.compare(0, 2, "W/") == 0) return false;  // weak tags never allow a part
    return ifRange == lastModified;
}

RangeChoice ChooseRange(bool hasRange, const std::string& range, bool validatorMatches, int64_t size)
{
    if (!hasRange || !validatorMatches) return WholeFile(size);
    const std::string text = TrimBlanks(range);
    const size_t unitLength = sizeof RANGE_UNIT - 1;
    if (text.size() < unitLength || !EqualIgnoringCase(text.substr(0, unitLength), RANGE_UNIT)) return WholeFile(size);
    const std::string spec = TrimBlanks(text.substr(unitLength));
    if (spec.find(',') != std::string::npos) return WholeFile(size);  // several ranges

    size_t pos = 0;
    int64_t first = 0;
    int64_t last = 0;
    if (spec.compare(0, 1, "-") == 0) {  // the last n bytes
        pos = 1;
        int64_t count = 0;
        if (!ParseDigits(spec, &pos, &count) || pos != spec.size()) return WholeFile(size);
        if (count == 0 || size == 0) return Unsatisfiable();
        if (count > size) count = size;
        return RangeChoice{RangeKind::Partial, size - count, count};
    }
    if (!ParseDigits(spec, &pos, &first) || pos >= spec.size() || spec[pos] != '-') return WholeFile(size);
    ++pos;
    const bool hasLast = ParseDigits(spec, &pos, &last);
    if (pos != spec.size() || (hasLast && last < first)) return WholeFile(size);
    if (first >= size) return Unsatisfiable();
    if (!hasLast || last > size - 1) last = size - 1;
    return RangeChoice{RangeKind::Partial, first, last - first + 1};
}

std::string BuildDownloadHeader(const DownloadInfo& info, const RangeChoice& range)
{
    const std::string size = std::to_string(info.size);
    std::string header;
    if (range.kind == RangeKind::Unsatisfiable) {
        header = STATUS_UNSATISFIABLE;
        AddHeader(&header, "Content-Range", "bytes */" + size);
        AddHeader(&header, "Content-Length", "0");
    } else {
        header = range.kind == RangeKind::Partial ? STATUS_PARTIAL : STATUS_WHOLE;
        AddHeader(&header, "Content-Type", info.contentType);
        AddHeader(&header, "Content-Length", std::to_string(range.length));
        if (range.kind == RangeKind::Partial) {
            AddHeader(&header, "Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.first + range.length - 1) + "/" + size);
        }
        if (!info.utf8Name.empty()) {
            header += DISPOSITION_START + AsciiFallbackName(info.utf8Name) + DISPOSITION_UTF8 +
                      PercentEncode(info.utf8Name) + LINE_END;
        }
    }
    AddHeader(&header, "Accept-Ranges", "bytes");
    AddHeader(&header, "Last-Modified", info.lastModified);
    AddHeader(&header, "ETag", info.entityTag);
    AddHeader(&header, "Connection", "close");
    header += LINE_END;
    return header;
}
