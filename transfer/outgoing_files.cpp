#include "transfer/outgoing_files.h"

#include "app/long_path.h"

HANDLE OpenFileForSending(const std::wstring& path)
{
    return CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

std::optional<FileState> MeasureFile(const std::wstring& path)
{
    const HANDLE file = OpenFileForSending(path);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileState> state = StateOfOpenFile(file);
    CloseHandle(file);
    return state;
}
