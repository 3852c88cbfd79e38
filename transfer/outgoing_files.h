#pragma once
// The files of an outgoing batch on the disk: measured at Send, opened and
// checked again while they go. Every file call is wide, in the long-path
// form, and shares the file for reading, writing and deleting, so that a
// file another program holds open (a log being written, a document in its
// editor) can be read; a change is found by comparing the file's size and
// last-write time with Send's. Any thread.
#include <windows.h>

#include <optional>
#include <string>

#include "app/open_file_state.h"

// Opens, measures and closes `path`; nothing when it cannot be opened or measured.
std::optional<FileState> MeasureFile(const std::wstring& path);
