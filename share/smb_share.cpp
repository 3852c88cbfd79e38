#include "share/smb_share.h"

#include "app/long_path.h"

#include "app/texts.h"
#include "share/link_name.h"
#include "share/share_names.h"

namespace {

// Whether an existing share of our name publishes the share folder; then it
// is the share this program would add, left by an earlier run.
bool ExistingSharePublishesShareFolder()
{
    LPBYTE buffer = nullptr;
    if (NetShareGetInfo(nullptr, const_cast<LPWSTR>(SMB_SHARE_NAME), 2, &buffer) != NERR_Success) return false;
    const SHARE_INFO_2* existing = reinterpret_cast<const SHARE_INFO_2*>(buffer);
    const bool same = existing->shi2_path != nullptr &&
                      CompareStringOrdinal(existing->shi2_path, -1, SMB_SHARE_PATH, -1, TRUE) == CSTR_EQUAL;
    NetApiBufferFree(buffer);
    return same;
}

ShareProblem ShareProblemOf(NET_API_STATUS status)
{
    switch (status) {
    case NERR_Success: return ShareProblem::None;
    case NERR_DuplicateShare:
        return ExistingSharePublishesShareFolder() ? ShareProblem::None : ShareProblem::NameTaken;
    case NERR_ServerNotStarted: return ShareProblem::ServerNotStarted;
    case ERROR_ACCESS_DENIED: return ShareProblem::NeedsAdmin;
    case ERROR_NOT_SUPPORTED: return ShareProblem::NotSupported;
    default: return ShareProblem::Other;
    }
}

bool IsFolder(const wchar_t* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SameFileName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

SHARE_INFO_502 BuildShareRecord()
{
    SHARE_INFO_502 record = {};
    record.shi502_netname = const_cast<LPWSTR>(SMB_SHARE_NAME);
    record.shi502_type = STYPE_DISKTREE;
    record.shi502_remark = const_cast<LPWSTR>(TXT_SHARE_REMARK);
    record.shi502_permissions = GENERIC_ALL;
    record.shi502_max_uses = SHI_USES_UNLIMITED;
    record.shi502_current_uses = 0;
    record.shi502_path = const_cast<LPWSTR>(SMB_SHARE_PATH);
    return record;
}

ShareOutcome EnsureSMBShareWithOutcome()
{
    ShareOutcome outcome;
    // An existing folder is fine; only a path that is still no folder afterwards is a failure.
    const BOOL created = CreateDirectoryW(SMB_SHARE_PATH, nullptr);
    const DWORD folderError = created ? ERROR_SUCCESS : GetLastError();
    outcome.folderReady = IsFolder(SMB_SHARE_PATH);
    if (!outcome.folderReady) outcome.folderError = folderError;

    SHARE_INFO_502 record = BuildShareRecord();
    DWORD parameterError = 0;
    outcome.status = NetShareAdd(nullptr, 502, reinterpret_cast<LPBYTE>(&record), &parameterError);
    outcome.problem = ShareProblemOf(outcome.status);
    return outcome;
}

bool EnsureSMBShare()
{
    const ShareOutcome outcome = EnsureSMBShareWithOutcome();
    return outcome.problem == ShareProblem::None || outcome.problem == ShareProblem::ServerNotStarted;
}

LinkAttempt MakeFileSymbolicLink(const std::wstring& link, const std::wstring& target)
{
    // The link's own path may pass the old limit (a long name in the share
    // folder); the target is stored as the user's path.
    if (!CreateSymbolicLinkW(LongPath(link).c_str(), target.c_str(), 0)) {
        const DWORD error = GetLastError();
        return {error == ERROR_PRIVILEGE_NOT_HELD ? LinkProblem::NeedsPrivilege : LinkProblem::Other, error};
    }
    const DWORD attributes = GetFileAttributesW(LongPath(link).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return {LinkProblem::NotMade, 0};
    return {};
}

LinkOutcome LinkFilesToSMBWithOutcome(const std::vector<std::wstring>& selectedFiles, LinkMaker makeLink)
{
    LinkOutcome outcome;
    std::vector<std::wstring> linkPaths;
    for (const std::wstring& target : selectedFiles) {
        const std::wstring linkPath = SmbLinkPath(target);
        DeleteFileW(LongPath(linkPath).c_str());
        const LinkAttempt attempt = makeLink(linkPath, target);
        if (attempt.problem != LinkProblem::None && outcome.firstFailure.problem == LinkProblem::None)
            outcome.firstFailure = attempt;
        outcome.results.push_back(attempt.problem == LinkProblem::None ? LinkResult::Linked : LinkResult::Failed);
        linkPaths.push_back(linkPath);
    }
    // A later file of the same name deleted an earlier file's link before
    // placing its own, so the earlier link no longer stands.
    for (size_t earlier = 0; earlier < linkPaths.size(); ++earlier) {
        if (outcome.results[earlier] != LinkResult::Linked) continue;
        for (size_t later = earlier + 1; later < linkPaths.size(); ++later) {
            if (SameFileName(linkPaths[earlier], linkPaths[later])) {
                outcome.results[earlier] = LinkResult::Replaced;
                break;
            }
        }
    }
    return outcome;
}

void LinkFilesToSMB(const std::vector<std::wstring>& selectedFiles) { LinkFilesToSMBWithOutcome(selectedFiles); }
