/*
 * Measures a file by opening it, reading its state and closing the handle again.
 */
#include "transfer/outgoing_files.h"

std::optional<FileState> MeasureFile(const std::wstring& path)
{
    const HANDLE file = OpenFileToRead(path);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileState> state = StateOfOpenFile(file);
    CloseHandle(file);
    return state;
}
