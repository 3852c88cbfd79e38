/*
 * Formats and parses the HTTP text of the download server without any platform call. The path
 * through it runs from CheckRequest finding the end of a request head, to ExtractRequestPath,
 * FindHeader and FindRequestedFile or IsPagePath picking out what is asked for. It ends in
 * BuildPageBody, the refusals, BuildDownloadHeader or BuildNotModifiedHeader building the answer.
 * LinkOf, PageLinks and FindRequestedFile share one link scheme: the percent-encoded bare name, or
 * the entry's hash key followed by it when a plain link would be taken for something else. Times
 * are Unix seconds throughout, converted from file times and to and from HTTP dates here.
 */
#include "http/http_format.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "app/texts.h"

namespace {

// ExtractRequestPath looks for this anywhere in the request, while HEAD_METHOD must open it.
const char GET_MARK[] = "GET ";
const char HEAD_METHOD[] = "HEAD ";
const char ROOT_PATH[] = "/";
const char INDEX_PATH[] = "/index.html";

// The pages are UTF-8 whatever the system's code page, say so twice (for
// clients that read only one of the two), and fit a phone's screen.
const char PAGE_STATUS[] = "HTTP/1.0 200 OK\r\n";
// Also the type of every refusal page.
const char HTML_TYPE[] = "text/html; charset=utf-8";
// The title follows this text. PAGE_STYLE or REFUSAL_STYLE then closes the head and opens the
// heading, which repeats the title.
const char PAGE_START[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
const char PAGE_STYLE[] =
    "</title><style>body{font-family:sans-serif;margin:1em;line-height:1.5}"
    "li{margin:.6em 0;overflow-wrap:anywhere}"
    "a.d{margin-left:.6em;padding:0 .4em;border:1px solid;border-radius:.3em;text-decoration:none;"
    "white-space:nowrap}</style></head><body><h2>";
// Ends the heading and opens the list that BuildPageBody fills with one item per file.
const char PAGE_LIST_START[] = "</h2><ul>";
const char PAGE_END[] = "</ul></body></html>";
// The refusal pages keep the page font but need no list or button styles.
const char REFUSAL_STYLE[] = "</title><style>body{font-family:sans-serif;margin:1em;line-height:1.5}</style></head><body><h2>";

// The answers without a file are HTTP/1.0, as the page is.
const char STATUS_BAD_REQUEST[] = "HTTP/1.0 400 Bad Request\r\n";
const char STATUS_NOT_FOUND[] = "HTTP/1.0 404 Not Found\r\n";
// Sent for every refusal other than BadRequest and NotFound, which means Unreadable.
const char STATUS_SERVER_ERROR[] = "HTTP/1.0 500 Internal Server Error\r\n";

// A link's key: this many hex digits of a 64-bit FNV-1a hash of the path.
constexpr size_t KEY_LENGTH = 16;
// The 64-bit FNV-1a offset basis and prime, used by EntryKey.
constexpr uint64_t FNV_OFFSET_BASIS = 14695981039346656037ULL;
constexpr uint64_t FNV_PRIME = 1099511628211ULL;
// Lower case only: IsLowerHex accepts only these, so a key written in capitals in a request is not
// taken for a key.
const char LOWER_HEX_DIGITS[] = "0123456789abcdef";

// Downloads are answered as HTTP/1.1, whose ranges they offer: browsers take
// validators for strong (and so resume an interrupted download) only from
// an HTTP/1.1 answer. The connection still closes after every answer.
const char STATUS_WHOLE[] = "HTTP/1.1 200 OK\r\n";
const char STATUS_PARTIAL[] = "HTTP/1.1 206 Partial Content\r\n";
const char STATUS_UNSATISFIABLE[] = "HTTP/1.1 416 Range Not Satisfiable\r\n";
// A 304 carries only validators, Connection and Date (see BuildNotModifiedHeader).
const char STATUS_NOT_MODIFIED[] = "HTTP/1.1 304 Not Modified\r\n";
const char DISPOSITION_INLINE[] = "Content-Disposition: inline; filename=\"";
const char DISPOSITION_ATTACHMENT[] = "Content-Disposition: attachment; filename=\"";
// Closes the quoted plain name and opens the extended parameter, which carries the percent-encoded
// UTF-8 name for clients that read it.
const char DISPOSITION_UTF8[] = "\"; filename*=UTF-8''";
const char LINE_END[] = "\r\n";
// Compared without regard to case by ChooseRange.
const char RANGE_UNIT[] = "bytes=";

// Stands in the plain filename parameter for every character that an old
// client could not take there.
constexpr char FALLBACK_CHARACTER = '_';

// Capital hex, used for percent escapes and for the two numbers of an entity tag.
const char HEX_DIGITS[] = "0123456789ABCDEF";
const char OCTET_STREAM[] = "application/octet-stream";
const char PDF_TYPE[] = "application/pdf";

struct TypeByExtension {
    const char* extension;  // lower case, without the dot
    const char* type;
};

// Looked up by the part after the last dot, without regard to case; anything not listed gets
// OCTET_STREAM.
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
    {"pdf", PDF_TYPE},           {"txt", "text/plain"},       {"srt", "application/x-subrip"},
    {"vtt", "text/vtt"},
};

// Types that browsers show or play themselves: these kinds, and PDF.
const char* const INLINE_TYPE_STARTS[] = {"video/", "audio/", "image/", "text/"};

// The weekday index is the day count since 1970 modulo 7, so index 0 is the weekday of 1970-01-01.
const char* const WEEKDAYS[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday
const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr int64_t SECONDS_PER_DAY = 86400;
// Windows file times count 100 ns steps from 1601-01-01.
constexpr uint64_t FILE_TIME_TICKS_PER_SECOND = 10000000;
// The span from 1601 to 1970 in 100 ns ticks; subtracting it gives ticks since 1970.
constexpr uint64_t FILE_TIME_OF_1970 = 116444736000000000ULL;

constexpr int64_t KIBI = 1024;

// Characters that stand unescaped in a URI path; PercentEncode escapes every other byte.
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
    // -1 marks a character that is no hex digit; PercentDecode then keeps the '%' as it stands.
    return -1;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `b` is compared by length first; case folding covers ASCII letters only.
bool EqualIgnoringCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed, which is all that header values carry around them.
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

// A run of decimal digits from `pos`, saturating far beyond any file size;
// false when there is no digit. `pos` is left after the digits.
bool ParseDigits(const std::string& text, size_t* pos, int64_t* value)
{
    const size_t start = *pos;
    int64_t result = 0;
    while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') {
        const int digit = text[*pos] - '0';
        // Stops growing at INT64_MAX instead of overflowing. Once there, the check keeps the value
        // at the maximum for every further digit.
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
    // Builds the digits from the lowest up, without leading zeros: 255 gives "FF".
    for (; value > 0; value >>= 4) digits.insert(digits.begin(), HEX_DIGITS[value & 0x0F]);
    return digits;
}

// Year, month (1-12) and day of a count of days since 1970-01-01, in the
// proleptic Gregorian calendar.
void CivilFromDays(int64_t days, int64_t* year, int* month, int* day)
{
    days += 719468;  // from 0000-03-01
    // Floor division into 400-year eras of 146097 days each, so days before the March 0000 start
    // still land in the right era.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days counted so far in the era, giving the year of the era, 0 to 399.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March (0) so that February, with its leap day, comes last; 153 days
    // span five such months.
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    *month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    // The inverse of CivilFromDays: January and February count as the end of the previous
    // March-based year.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01: the March-based year 1969, era 4, day of era 135080, giving 584388 + 135080
    // - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

bool IsDigits(const std::string& text, size_t least, size_t most)
{
    // Checks the length range before the digits. An empty text with `least` 0 passes.
    if (text.size() < least || text.size() > most) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

int MonthNumber(const std::string& name)
{
    for (int i = 0; i < 12; ++i) {
        if (name == MONTHS[i]) return i + 1;
    }
    // 0 means no month; the English short names must match exactly, case included.
    return 0;
}

// "hh:mm:ss" as seconds of the day; false when it is no time.
bool ParseTimeOfDay(const std::string& text, int64_t* seconds)
{
    // Only the fixed "hh:mm:ss" layout, two digits to each field.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    const std::string parts[] = {text.substr(0, 2), text.substr(3, 2), text.substr(6, 2)};
    for (const std::string& part : parts) {
        if (!IsDigits(part, 2, 2)) return false;
    }
    const int hour = std::stoi(parts[0]);
    const int minute = std::stoi(parts[1]);
    const int second = std::stoi(parts[2]);
    // A second of 60 is allowed, for a leap second.
    if (hour > 23 || minute > 59 || second > 60) return false;
    *seconds = hour * 3600 + minute * 60 + second;
    return true;
}

// The words of a date, split at blanks, commas and dashes.
std::vector<std::string> DateWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // The appended blank flushes the last word. Splitting at dashes too turns "06-Nov-94" into
    // three words, and runs of separators give no empty words.
    for (const char c : text + " ") {
        if (c == ' ' || c == ',' || c == '-') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// An If-None-Match list holds `entityTag`, compared without regard to "W/",
// or is "*".
bool NoneMatchHolds(const std::string& list, const std::string& entityTag)
{
    size_t start = 0;
    // `<=` lets an empty last item after a trailing comma be read too; an empty tag never matches.
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        std::string tag = TrimBlanks(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (tag == "*") return true;
        // Weak comparison: "W/" is stripped before comparing, and the tags keep their quotes on
        // both sides.
        if (tag.compare(0, 2, "W/") == 0) tag = tag.substr(2);
        if (!tag.empty() && tag == entityTag) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

bool IsLowerHex(const std::string& text)
{
    for (const char c : text) {
        // An empty text counts as hex; FindRequestedFile always passes exactly KEY_LENGTH
        // characters.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The whole file is offset 0 with the full size as its length.
RangeChoice WholeFile(int64_t size) { return RangeChoice{RangeKind::Whole, 0, size}; }

// An unsatisfiable range has no bytes, so offset and length are both 0.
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
    // Only the first HTTP_MAX_REQUEST bytes are searched for the end of the head.
    const size_t limit = received.size() < static_cast<size_t>(HTTP_MAX_REQUEST) ? received.size()
                                                                                  : static_cast<size_t>(HTTP_MAX_REQUEST);
    // Each newline is tested for a blank line after it, "\n\n" or "\n\r\n", so both bare LF and
    // CRLF heads are accepted. For "GET / HTTP/1.0\r\n\r\n" the first '\n' is at 15, and the head
    // length is 18, blank line included.
    for (size_t i = received.find('\n'); i != std::string::npos && i < limit; i = received.find('\n', i + 1)) {
        size_t end = 0;
        if (i + 1 < limit && received[i + 1] == '\n') end = i + 2;
        if (i + 2 < limit && received[i + 1] == '\r' && received[i + 2] == '\n') end = i + 3;
        if (end != 0) {
            *headLength = end;
            return RequestProgress::Complete;
        }
    }
    // TooLong only once the limit is reached with no blank line within it; before that, more bytes
    // may still complete the head.
    return received.size() >= static_cast<size_t>(HTTP_MAX_REQUEST) ? RequestProgress::TooLong
                                                                     : RequestProgress::Incomplete;
}

// Case-sensitive, and the space keeps "HEADX" out.
bool IsHeadRequest(const std::string& request) { return request.compare(0, sizeof HEAD_METHOD - 1, HEAD_METHOD) == 0; }

std::string ExtractRequestPath(const std::string& request)
{
    // A request that neither opens with "HEAD " nor contains "GET " gets the page path.
    if (!IsHeadRequest(request) && request.find(GET_MARK) == std::string::npos) return ROOT_PATH;
    const std::string::size_type first = request.find(' ');
    const std::string::size_type second = request.find(' ', first + 1);
    // A request line with fewer than two spaces also falls back to the page path.
    if (second == std::string::npos) return ROOT_PATH;
    return request.substr(first + 1, second - first - 1);
}

bool FindHeader(const std::string& request, const char* name, std::string* value)
{
    // Starts after the request line, so the request line itself is never read as a header.
    size_t lineStart = request.find('\n');
    while (lineStart != std::string::npos) {
        ++lineStart;
        const size_t lineEnd = request.find('\n', lineStart);
        std::string line = request.substr(lineStart, lineEnd == std::string::npos ? std::string::npos
                                                                                  : lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Header lines end in LF or CRLF; the CR is stripped before the blank-line test.
        if (line.empty()) return false;  // the blank line: no headers after it
        const size_t colon = line.find(':');
        // The first header whose name matches without regard to case wins; later repeats are not
        // seen.
        if (colon != std::string::npos && EqualIgnoringCase(line.substr(0, colon), name)) {
            *value = TrimBlanks(line.substr(colon + 1));
            return true;
        }
        // When the last line has no newline, lineEnd is npos and the loop ends.
        lineStart = lineEnd;
    }
    return false;
}

bool IsPagePath(const std::string& path) { return path == ROOT_PATH || path == INDEX_PATH; }

// Drops the first character, the leading '/', and keeps the rest undecoded.
std::string RequestedName(const std::string& path) { return path.empty() ? std::string() : path.substr(1); }

// Each byte other than the unreserved ones becomes a capital escape: a space gives "%20", and each
// byte of a UTF-8 sequence gets its own escape.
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
        // An escape needs two hex digits after the '%'; a '%' without them is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The five characters escaped make the text safe both between tags and inside quoted attribute
// values.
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
    // The page's sizes go up to TB.
    const char* const* UNITS = TXT_SIZE_UNITS;
    // The number of entries in TXT_SIZE_UNITS: four units above bytes, the first for KiB.
    constexpr int UNIT_COUNT = 4;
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
    // Below 9.95, one decimal; from there on, whole numbers, since 9.95 with one decimal would
    // already read "10.0". For example, 1536 bytes gives "1.5" and the first unit.
    if (value < 9.95) {
        std::snprintf(text, sizeof text, "%.1f %s", value, UNITS[unit]);
    } else {
        std::snprintf(text, sizeof text, "%.0f %s", value, UNITS[unit]);
    }
    return text;
}

// Hashes the UTF-8 bytes of the full path with FNV-1a, then writes the hash as KEY_LENGTH
// lower-case hex digits, zero-padded and most significant first.
std::string EntryKey(const std::string& utf8Path)
{
    uint64_t hash = FNV_OFFSET_BASIS;
    for (const char c : utf8Path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= FNV_PRIME;
    }
    std::string key(KEY_LENGTH, '0');
    for (size_t i = KEY_LENGTH; i-- > 0; hash >>= 4) key[i] = LOWER_HEX_DIGITS[hash & 0x0F];
    return key;
}

namespace {

// The link of `file`; `nameSeenBefore`: an earlier entry has its bare name.
std::string LinkOf(const ListedFile& file, bool nameSeenBefore)
{
    const std::string plain = "/" + PercentEncode(file.utf8Name);
    // The key prefix is added for a bare name already used by an earlier entry, or for a name that
    // would read as the page. A file named "index.html" gives "/index.html", which IsPagePath
    // catches, so its link is "/<key>/index.html".
    return nameSeenBefore || IsPagePath(plain) ? "/" + file.key + plain : plain;
}

}  // namespace

std::string PageLink(const std::vector<ListedFile>& files, size_t index)
{
    bool seen = false;
    // Gives the same link as PageLinks for one entry, by scanning the entries before it.
    for (size_t i = 0; i < index && !seen; ++i) seen = files[i].utf8Name == files[index].utf8Name;
    return LinkOf(files[index], seen);
}

std::vector<std::string> PageLinks(const std::vector<ListedFile>& files)
{
    std::unordered_set<std::string> names;
    std::vector<std::string> links;
    links.reserve(files.size());
    // insert fails for a name seen before; only the first entry with a name keeps the plain link.
    for (const ListedFile& file : files) links.push_back(LinkOf(file, !names.insert(file.utf8Name).second));
    return links;
}

int FindRequestedFile(const std::vector<ListedFile>& files, const std::string& requestedName)
{
    const size_t keyEnd = KEY_LENGTH;
    // The key form is KEY_LENGTH lower-case hex digits, a '/' and at least one more character.
    if (requestedName.size() > keyEnd + 1 && requestedName[keyEnd] == '/' &&
        IsLowerHex(requestedName.substr(0, keyEnd))) {
        const std::string key = requestedName.substr(0, keyEnd);
        const std::string name = PercentDecode(requestedName.substr(keyEnd + 1));
        for (size_t i = 0; i < files.size(); ++i) {
            // Both the key and the decoded name must match, so a link stays tied to one path.
            if (files[i].key == key && files[i].utf8Name == name) return static_cast<int>(i);
        }
        // A request in the key form that matches nothing is not tried as a plain name.
        return -1;
    }
    const std::string decoded = PercentDecode(requestedName);
    if (decoded.empty()) return -1;
    for (size_t i = 0; i < files.size(); ++i) {
        // A plain link finds the first entry with that name, which is the entry that LinkOf gave
        // the plain link.
        if (files[i].utf8Name == decoded) return static_cast<int>(i);
    }
    // Then the ANSI spelling, for clients that send it: first decoded from escapes, then exactly
    // as received.
    for (const std::string* name : {&decoded, &requestedName}) {
        for (size_t i = 0; i < files.size(); ++i) {
            if (!files[i].legacyName.empty() && files[i].legacyName == *name) return static_cast<int>(i);
        }
    }
    return -1;
}

std::string BuildPageBody(const PageTexts& texts, const std::vector<ListedFile>& files)
{
    const std::string heading = HtmlEscape(texts.heading);
    // The escaped heading serves as both the title and the h2.
    std::string page = PAGE_START + heading + PAGE_STYLE + heading + PAGE_LIST_START;
    const std::vector<std::string> links = PageLinks(files);
    for (size_t i = 0; i < files.size(); ++i) {
        const ListedFile& file = files[i];
        const std::string& link = links[i];
        const std::string name = HtmlEscape(file.utf8Name);
        page += "<li><a href=\"" + link + "\">" + name + "</a>";
        // Files with no size (-1) show none.
        if (file.size >= 0) page += " (" + ReadableSize(file.size) + ")";
        if (IsShownInline(ContentTypeFor(file.utf8Name))) {
            // Types a browser shows itself get a second link with the download attribute, so the
            // file can also be saved rather than opened.
            page += " <a class=\"d\" href=\"" + link + "\" download=\"" + name + "\">" + HtmlEscape(texts.download) + "</a>";
        }
        page += "</li>";
    }
    page += PAGE_END;
    return page;
}

std::string BuildPageHeader(size_t bodyLength, const std::string& date)
{
    std::string header = PAGE_STATUS;
    AddHeader(&header, "Content-Type", HTML_TYPE);
    AddHeader(&header, "Content-Length", std::to_string(bodyLength));
    AddHeader(&header, "Date", date);
    // The blank line that ends the head; the body is sent after it.
    return header + LINE_END;
}

std::string BuildRefusalBody(const std::string& utf8Title, const std::string& utf8Text, const std::string& utf8Back)
{
    const std::string title = HtmlEscape(utf8Title);
    // Each refusal page links back to the file list at the root path.
    return PAGE_START + title + REFUSAL_STYLE + title + "</h2><p>" + HtmlEscape(utf8Text) + "</p><p><a href=\"" +
           ROOT_PATH + "\">" + HtmlEscape(utf8Back) + "</a></p></body></html>";
}

std::string BuildRefusal(Refusal refusal, const std::string& date, const std::string& body)
{
    std::string answer = refusal == Refusal::BadRequest ? STATUS_BAD_REQUEST
                         : refusal == Refusal::NotFound ? STATUS_NOT_FOUND
                                                        : STATUS_SERVER_ERROR;
    AddHeader(&answer, "Content-Type", HTML_TYPE);
    AddHeader(&answer, "Content-Length", std::to_string(body.size()));
    AddHeader(&answer, "Date", date);
    // Head and body in one string; RefusalAnswer cuts the body off again for HEAD.
    return answer + LINE_END + body;
}

const char* ContentTypeFor(const std::string& name)
{
    // Only the text after the last dot counts: "a.tar.gz" is looked up as "gz", and a name ending
    // in a dot has an empty extension that matches nothing.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return OCTET_STREAM;
    const std::string extension = name.substr(dot + 1);
    for (const TypeByExtension& known : CONTENT_TYPES) {
        if (EqualIgnoringCase(extension, known.extension)) return known.type;
    }
    return OCTET_STREAM;
}

bool IsShownInline(const std::string& contentType)
{
    for (const char* start : INLINE_TYPE_STARTS) {
        if (contentType.compare(0, std::strlen(start), start) == 0) return true;
    }
    // PDF is the one type outside the four prefixes that is shown inline.
    return contentType == PDF_TYPE;
}

int64_t UnixSecondsFromFileTime(uint64_t fileTime)
{
    // Takes a signed difference in ticks, so file times before 1970 give negative values.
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
    // Floor division for times before 1970. For -1 s: days -1 and second 86399, which gives "Wed,
    // 31 Dec 1969 23:59:59 GMT".
    if (secondOfDay < 0) {
        secondOfDay += SECONDS_PER_DAY;
        --days;
    }
    int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, &year, &month, &day);
    // Keeps the weekday index in 0 to 6 for negative day counts too.
    const int weekday = static_cast<int>(((days % 7) + 7) % 7);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04lld %02d:%02d:%02d GMT", WEEKDAYS[weekday], day, MONTHS[month - 1],
                  static_cast<long long>(year), static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
    return text;
}

bool ParseHttpDate(const std::string& text, int64_t* unixSeconds)
{
    const std::vector<std::string> words = DateWords(text);
    std::string day;
    std::string month;
    std::string year;
    std::string time;
    // The RFC 1123 form and the dashed RFC 850 form both split into six words ending in "GMT".
    if (words.size() == 6 && words[5] == "GMT") {
        // "Sun, 06 Nov 1994 08:49:37 GMT" or "Sunday, 06-Nov-94 08:49:37 GMT"
        day = words[1];
        month = words[2];
        year = words[3];
        time = words[4];
    } else if (words.size() == 5) {
        // "Sun Nov  6 08:49:37 1994"
        month = words[1];
        day = words[2];
        time = words[3];
        year = words[4];
    } else {
        return false;
    }
    int64_t secondOfDay = 0;
    const int monthNumber = MonthNumber(month);
    if (monthNumber == 0 || !IsDigits(day, 1, 2) || !ParseTimeOfDay(time, &secondOfDay)) return false;
    if (!IsDigits(year, 2, 2) && !IsDigits(year, 4, 4)) return false;
    int64_t yearNumber = std::stoi(year);
    // Two-digit years: from 1970 to 2069.
    if (year.size() == 2) yearNumber += yearNumber < 70 ? 2000 : 1900;
    const int dayNumber = std::stoi(day);
    // Only the range 1 to 31 is checked, not the length of the month.
    if (dayNumber < 1 || dayNumber > 31) return false;
    *unixSeconds = DaysFromCivil(yearNumber, monthNumber, dayNumber) * SECONDS_PER_DAY + secondOfDay;
    return true;
}

std::string MakeEntityTag(int64_t size, uint64_t fileTime)
{
    // Size and file time in capital hex, inside quotes: size 255 with file time 16 gives
    // "\"FF-10\"".
    return "\"" + ToHex(static_cast<uint64_t>(size)) + "-" + ToHex(fileTime) + "\"";
}

bool IfRangeMatches(const std::string& ifRange, const std::string& entityTag, const std::string& lastModified)
{
    if (ifRange.empty()) return false;
    // A quoted value must equal the tag exactly: a strong comparison.
    if (ifRange[0] == '"') return ifRange == entityTag;
    if (ifRange.compare(0, 2, "W/") == 0) return false;  // weak tags never allow a part
    // Any other value is taken for a date, and must read exactly as the Last-Modified that was
    // sent.
    return ifRange == lastModified;
}

bool IsNotModified(const std::string& request, const std::string& entityTag, int64_t modifiedSeconds,
                   int64_t nowSeconds)
{
    std::string value;
    // When If-None-Match is present, If-Modified-Since is ignored.
    if (FindHeader(request, "If-None-Match", &value)) return NoneMatchHolds(value, entityTag);
    int64_t since = 0;
    // A date that cannot be parsed, or one later than now, makes the request unconditional.
    if (FindHeader(request, "If-Modified-Since", &value) && ParseHttpDate(value, &since) && since <= nowSeconds) {
        return modifiedSeconds <= since;
    }
    return false;
}

RangeChoice ChooseRange(bool hasRange, const std::string& range, bool validatorMatches, int64_t size)
{
    // With no Range, or with a Range that If-Range has voided, the answer is the whole file with
    // 200.
    if (!hasRange || !validatorMatches) return WholeFile(size);
    const std::string text = TrimBlanks(range);
    const size_t unitLength = sizeof RANGE_UNIT - 1;
    if (text.size() < unitLength || !EqualIgnoringCase(text.substr(0, unitLength), RANGE_UNIT)) return WholeFile(size);
    const std::string spec = TrimBlanks(text.substr(unitLength));
    // A request for several ranges is answered with the whole file.
    if (spec.find(',') != std::string::npos) return WholeFile(size);  // several ranges

    size_t pos = 0;
    int64_t first = 0;
    int64_t last = 0;
    // A suffix range. For "bytes=-500" of a 1000-byte file, the answer is bytes 500 to 999. "-0",
    // or any suffix of an empty file, is unsatisfiable, and a count above the size gives the whole
    // file as a part.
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
    // Trailing text, or a last byte before the first, makes the header count for nothing: the
    // whole file is sent.
    if (pos != spec.size() || (hasLast && last < first)) return WholeFile(size);
    if (first >= size) return Unsatisfiable();
    // An open or overlong end is cut to the last byte. For size 1000, "bytes=900-1999" gives
    // offset 900 and length 100.
    if (!hasLast || last > size - 1) last = size - 1;
    return RangeChoice{RangeKind::Partial, first, last - first + 1};
}

std::string BuildDownloadHeader(const DownloadInfo& info, const RangeChoice& range)
{
    const std::string size = std::to_string(info.size);
    std::string header;
    if (range.kind == RangeKind::Unsatisfiable) {
        // The 416 answer names the full size and has no body, no type and no disposition.
        header = STATUS_UNSATISFIABLE;
        AddHeader(&header, "Content-Range", "bytes */" + size);
        AddHeader(&header, "Content-Length", "0");
    } else {
        header = range.kind == RangeKind::Partial ? STATUS_PARTIAL : STATUS_WHOLE;
        AddHeader(&header, "Content-Type", info.contentType);
        AddHeader(&header, "Content-Length", std::to_string(range.length));
        if (range.kind == RangeKind::Partial) {
            // The last byte is reported inclusively: for offset 900 and length 100, "bytes
            // 900-999/1000".
            AddHeader(&header, "Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.first + range.length - 1) + "/" + size);
        }
        // Written only when a name is known: inline for types a browser shows, attachment for the
        // rest, each with both the plain and the UTF-8 name.
        if (!info.utf8Name.empty()) {
            header += (IsShownInline(info.contentType) ? DISPOSITION_INLINE : DISPOSITION_ATTACHMENT) +
                      AsciiFallbackName(info.utf8Name) + DISPOSITION_UTF8 + PercentEncode(info.utf8Name) + LINE_END;
        }
    }
    // These headers close every download answer, whether 200, 206 or 416.
    AddHeader(&header, "Accept-Ranges", "bytes");
    AddHeader(&header, "Last-Modified", info.lastModified);
    AddHeader(&header, "ETag", info.entityTag);
    AddHeader(&header, "Connection", "close");
    AddHeader(&header, "Date", info.date);
    header += LINE_END;
    return header;
}

std::string BuildNotModifiedHeader(const DownloadInfo& info)
{
    // A 304 repeats the validators without any length or type, since it has no body.
    std::string header = STATUS_NOT_MODIFIED;
    AddHeader(&header, "Last-Modified", info.lastModified);
    AddHeader(&header, "ETag", info.entityTag);
    AddHeader(&header, "Connection", "close");
    AddHeader(&header, "Date", info.date);
    return header + LINE_END;
}
