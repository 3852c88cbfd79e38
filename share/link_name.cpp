/*
 * Builds a published file's link path in the share folder from the file's bare name.
 */
#include "share/link_name.h"

#include "share/share_names.h"

std::wstring SmbLinkPath(const std::wstring& widePath)
{
    const std::wstring::size_type cut = widePath.find_last_of(L"\\/");
    // Splits on either separator, so L"D:\a/b.mkv" gives L"b.mkv".
    const std::wstring bareName = cut == std::wstring::npos ? widePath : widePath.substr(cut + 1);
    return SMB_SHARE_DIR + bareName;
}
