#pragma once
// The fixed names of the network share: the folder it publishes, the name it
// is published under, and the prefix of every link placed in it. The share
// calls take UTF-16; the messages to the user take the same names narrow.
// No platform include: the report building uses these names too.

#define FT_SHARE_FOLDER "C:\\SMB_Media"
#define FT_SHARE_NAME "TVShare"

constexpr wchar_t SMB_SHARE_PATH[] = L"" FT_SHARE_FOLDER;
constexpr wchar_t SMB_SHARE_NAME[] = L"" FT_SHARE_NAME;
constexpr wchar_t SMB_SHARE_DIR[] = L"" FT_SHARE_FOLDER "\\";

constexpr char SMB_SHARE_PATH_ANSI[] = FT_SHARE_FOLDER;
constexpr char SMB_SHARE_NAME_ANSI[] = FT_SHARE_NAME;
