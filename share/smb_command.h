#pragma once
#include <windows.h>

// The SMB delivery button's command.
void PublishSelectedFilesToShare(HWND window);
