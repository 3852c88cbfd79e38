#pragma once
#include <windows.h>

// The SMB delivery button's command: publishes the selected entries of the
// file list through the network share and tells the user what happened.
void PublishSelectedFilesToShare(HWND window);
