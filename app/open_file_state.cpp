#include "app/open_file_state.h"

#include "app/long_path.h"

HANDLE OpenFileToRead(const std::wstring& path)
{
    return CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Size and time are asked for alone: GetFileInformationByHandle also asks
// the volume for its serial number, which under Wine is a round trip to
// another process and, for many small files, most of their sending time.
std::optional<FileState> StateOfOpenFile(HANDLE file)
{
    FILE_STANDARD_INFO standard = {};
    FILE_BASIC_INFO basic = {};
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) || standard.Directory)
        return std::nullopt;
    FileState state;
    state.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
    state.lastWriteTime = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
    return state;
}
