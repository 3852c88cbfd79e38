#include "app/bare_name.h"

namespace {

// Code page 936 (GBK): a lead byte 0x81-0xFE followed by a trail byte
// 0x40-0x7E or 0x80-0xFE makes one character. A lead byte followed by
// anything else stands alone, so '/' and '\\' never hide after one.
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE); }

}  // namespace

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
        if (IsLeadByte(c) && i + 1 < path.size() && IsTrailByte(static_cast<unsigned char>(path[i + 1]))) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/') start = i + 1;
    }
    return path.substr(start);
}
