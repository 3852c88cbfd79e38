#include "share/smb_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "app/texts.h"
#include "share/share_report.h"
#include "share/smb_share.h"

namespace {

// The text of list entry `index`, read in full whatever its length.
std::string ListEntryText(HWND list, int index)
{
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length < 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(std::min(copied, length)));
    return text;
}

// The selected entries of the file list, in list order.
std::vector<std::string> SelectedFiles()
{
    std::vector<std::string> files;
    const int count = static_cast<int>(SendMessageA(g_hListFiles, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (SendMessageA(g_hListFiles, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
            files.push_back(ListEntryText(g_hListFiles, i));
    }
    return files;
}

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
    const std::vector<std::string> files = SelectedFiles();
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
