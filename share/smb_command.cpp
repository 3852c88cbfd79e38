#include "share/smb_command.h"

// Placeholder until share publishing lands.
void PublishSelectedFilesToShare(HWND) {}
