/*
 * Gives full drive and network paths the verbatim prefix, so that the wide file calls take them at
 * any length. Every other path is returned unchanged.
 */
#include "app/long_path.h"

namespace {

const wchar_t VERBATIM_PREFIX[] = L"\\\\?\\";
const wchar_t VERBATIM_UNC_PREFIX[] = L"\\\\?\\UNC\\";

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// "." or ".." as a component, or a '/': the verbatim form would take them literally.
bool NeedsTheSystemsReading(const std::wstring& path)
{
    if (path.find(L'/') != std::wstring::npos) return true;
    size_t start = 0;
    // The <= also checks the component after the last backslash, including an empty one at the
    // end.
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring component = path.substr(start, end - start);
        if (component == L"." || component == L"..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::wstring LongPath(const std::wstring& path)
{
    // The component scan runs only here, so a path that already has the prefix is never inspected.
    if (StartsWith(path, VERBATIM_PREFIX) || NeedsTheSystemsReading(path)) return path;
    const bool drivePath = path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\';
    if (drivePath) return VERBATIM_PREFIX + path;
    // The third-character checks leave out "\\\", "\\?" and "\\." forms, which are not server
    // names.
    const bool networkPath = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\' &&
                             path[2] != L'?' && path[2] != L'.';
    // Drops the two leading backslashes: "\\srv\share\a" becomes "\\?\UNC\srv\share\a".
    if (networkPath) return VERBATIM_UNC_PREFIX + path.substr(2);
    return path;
}
