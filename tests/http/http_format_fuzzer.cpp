// Any bytes as a request, as names in the list and as a requested name: the
// parsing never fails, and the page keeps every name as text and every link
// leading back to its own entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/bare_name.h"
#include "http/http_format.h"

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

// Splits the input at NUL bytes into list entries.
std::vector<std::string> EntriesOf(const std::string& data)
{
    std::vector<std::string> entries;
    std::string::size_type start = 0;
    while (start <= data.size() && entries.size() < 16) {
        const std::string::size_type end = data.find('\0', start);
        entries.push_back(data.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The request text ends at its first NUL, as the server reads it.
    const std::string request = input.substr(0, input.find('\0'));
    const std::string path = ExtractRequestPath(request);
    Require(path.size() <= request.size() || path == "/");
    Require(request.find("GET ") != std::string::npos || path == "/");
    const std::string requested = RequestedName(path);

    const std::vector<std::string> entries = EntriesOf(input);
    const int found = FindRequestedEntry(entries, requested);
    Require(found >= -1 && found < static_cast<int>(entries.size()));
    if (found >= 0) {
        const std::string name = BareName(entries[static_cast<size_t>(found)]);
        Require(name == PercentDecode(requested) || name == requested);
    }

    std::vector<std::string> names;
    for (const std::string& entry : entries) names.push_back(BareName(entry));
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string escaped = HtmlEscape(names[i]);
        Require(escaped.find_first_of("<>\"'") == std::string::npos);
        const std::string link = PercentEncode(names[i]);
        Require(PercentDecode(link) == names[i]);
        const int linked = FindRequestedEntry(entries, link);
        // The link leads to the first entry of that bare name.
        if (!names[i].empty()) Require(linked >= 0 && names[static_cast<size_t>(linked)] == names[i]);
    }
    const std::string page = BuildPage(names);
    Require(page.find("</ul></body></html>") == page.size() - 19);

    BuildDownloadHeader(static_cast<int64_t>(size), input);
    return 0;
}
