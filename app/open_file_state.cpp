#include "app/open_file_state.h"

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
