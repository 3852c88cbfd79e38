#include "http/http_format.h"

#include "app/bare_name.h"
#include "app/texts.h"

const char HTTP_NOT_FOUND_ANSWER[] = "HTTP/1.0 404 Not Found\r\n\r\nFile not found";
const char HTTP_SERVER_ERROR_ANSWER[] = "HTTP/1.0 500 Internal Server Error\r\n\r\n";

namespace {

const char GET_MARK[] = "GET ";
const char ROOT_PATH[] = "/";
const char INDEX_PATH[] = "/index.html";

// The page declares no character set: browsers recognise its code page 936
// bytes by themselves, whatever their own language.
const char PAGE_HEADER[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
const char PAGE_START[] = "<html><body><h2>";
const char PAGE_LIST_START[] = "</h2><ul>";
const char PAGE_END[] = "</ul></body></html>";

const char DOWNLOAD_HEADER_START[] =
    "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: ";
const char DISPOSITION_START[] = "\r\nContent-Disposition: attachment; filename=\"";
const char DISPOSITION_UTF8[] = "\"; filename*=UTF-8''";
const char HEADER_END[] = "\r\n\r\n";

// Stands in the plain filename parameter for every character that an old
// client could not take there.
constexpr char FALLBACK_CHARACTER = '_';

const char HEX_DIGITS[] = "0123456789ABCDEF";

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

}  // namespace

std::string ExtractRequestPath(const std::string& request)
{
    if (request.find(GET_MARK) == std::string::npos) return ROOT_PATH;
    const std::string::size_type first = request.find(' ');
    const std::string::size_type second = request.find(' ', first + 1);
    if (second == std::string::npos) return ROOT_PATH;
    return request.substr(first + 1, second - first - 1);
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

std::string BuildPage(const std::vector<std::string>& bareNames)
{
    std::string page = PAGE_HEADER;
    page += PAGE_START;
    page += TXT_PAGE_HEADING;
    page += PAGE_LIST_START;
    for (const std::string& name : bareNames) {
        page += "<li><a href=\"/" + PercentEncode(name) + "\">" + HtmlEscape(name) + "</a></li>";
    }
    page += PAGE_END;
    return page;
}

std::string BuildDownloadHeader(int64_t size, const std::string& utf8Name)
{
    std::string header = DOWNLOAD_HEADER_START + std::to_string(size);
    if (!utf8Name.empty()) {
        header += DISPOSITION_START + AsciiFallbackName(utf8Name) + DISPOSITION_UTF8 + PercentEncode(utf8Name);
    }
    header += HEADER_END;
    return header;
}

int FindEntryByBareName(const std::vector<std::string>& entries, const std::string& name)
{
    if (name.empty()) return -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (BareName(entries[i]) == name) return static_cast<int>(i);
    }
    return -1;
}

int FindRequestedEntry(const std::vector<std::string>& entries, const std::string& requestedName)
{
    const std::string decoded = PercentDecode(requestedName);
    const int found = FindEntryByBareName(entries, decoded);
    if (found >= 0 || decoded == requestedName) return found;
    return FindEntryByBareName(entries, requestedName);
}
