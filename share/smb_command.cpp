#include "share/smb_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/file_list.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "share/share_report.h"
#include "share/smb_share.h"

namespace {

// The name under which other computers reach this one's shares.
std::string ComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size)) return std::string();
    return std::string(name, size);
}

}  // namespace

void PublishSelectedFilesToShare(HWND window)
{
    const std::vector<std::wstring> files = SelectedFilePaths();
    if (files.empty()) {
        MessageBoxA(window, TXT_CHOOSE_FILES, TXT_NOTICE_TITLE, MB_OK);
        return;
    }
    const ShareOutcome share = EnsureSMBShareWithOutcome();
    // Without the share folder every link would fail; the report says so alone.
    LinkOutcome links;
    if (share.folderReady) links = LinkFilesToSMBWithOutcome(files);
    const ShareReport report = BuildShareReport(share, links, ComputerName());
    MessageBoxA(window, report.text.c_str(), report.success ? TXT_NOTICE_TITLE : TXT_ERROR_TITLE_CN,
                MB_OK | (report.success ? MB_ICONINFORMATION : MB_ICONERROR));
}
