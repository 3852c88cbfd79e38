#include "app/bare_name.h"

#include "app/cp936_bytes.h"

std::wstring BareName(const std::wstring& path)
{
    const std::wstring::size_type separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::string BareName(const std::string& path)
{
    std::string::size_type start = 0;
    for (std::string::size_type i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // A lead byte followed by anything but a trail byte stands alone, so
        // '/' and '\\' never hide after one.
        if (IsCp936LeadByte(c) && i + 1 < path.size() && IsCp936TrailByte(static_cast<unsigned char>(path[i + 1]))) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/') start = i + 1;
    }
    return path.substr(start);
}
