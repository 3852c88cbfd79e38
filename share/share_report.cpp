/*
 * Turns what the share step and the link step did into the SMB delivery button's message and
 * success flag. A share folder that could not be made ends the report at once. Otherwise the link
 * counts pick one of three link lines, a line for replaced links may follow, and the last line
 * gives either the network path or why the share failed.
 */
#include "share/share_report.h"

#include <cstdarg>
#include <cstdio>

#include "app/texts.h"
#include "share/share_names.h"

namespace {

// The length is measured on a copy of the argument list because vsnprintf uses up the one it
// reads. One extra byte holds the terminator and is cut off at the end. For example, "%u" with 42
// gives length 2, a 3-byte buffer and then "42". A negative length gives an empty string.
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) std::vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

// Four known problems get fixed texts; every other value, Other included, shows the raw status
// number.
std::string ShareCause(const ShareOutcome& share)
{
    switch (share.problem) {
    case ShareProblem::NeedsAdmin: return TXT_SMB_CAUSE_ADMIN;
    case ShareProblem::ServerNotStarted: return TXT_SMB_CAUSE_SERVER_STOPPED;
    case ShareProblem::NotSupported: return TXT_SMB_CAUSE_NO_SHARES;
    case ShareProblem::NameTaken: return TXT_SMB_CAUSE_NAME_TAKEN;
    default: return Format(TXT_SMB_CAUSE_CODE_FORMAT, share.status);
    }
}

// Any problem other than the two named ones shows the system error code.
std::string LinkCause(const LinkAttempt& failure)
{
    switch (failure.problem) {
    case LinkProblem::NeedsPrivilege: return TXT_SMB_CAUSE_LINK_RIGHT;
    case LinkProblem::NotMade: return TXT_SMB_CAUSE_NO_LINKS;
    default: return Format(TXT_SMB_CAUSE_CODE_FORMAT, failure.error);
    }
}

unsigned CountOf(const LinkOutcome& links, LinkResult wanted)
{
    unsigned count = 0;
    for (LinkResult result : links.results)
        if (result == wanted) ++count;
    return count;
}

}  // namespace

ShareReport BuildShareReport(const ShareOutcome& share, const LinkOutcome& links, const std::string& computerName)
{
    if (!share.folderReady) return {Format(TXT_SMB_FOLDER_FAILED_FORMAT, SMB_SHARE_PATH_ANSI, share.folderError), false};

    const unsigned files = static_cast<unsigned>(links.results.size());
    const unsigned linked = CountOf(links, LinkResult::Linked);
    const unsigned replaced = CountOf(links, LinkResult::Replaced);
    const unsigned failed = CountOf(links, LinkResult::Failed);

    // Only links that stand at the end are counted as linked: a link that was
    // not made, or that a later file of the same name replaced, is not.
    std::string text;
    // Example: five files with three linked, one replaced and one failed take the third form with
    // 5 and 3, then the replaced line with 1.
    if (failed == 0)
        text = Format(TXT_SMB_LINKED_FORMAT, linked, SMB_SHARE_PATH_ANSI);
    else if (linked == 0)
        text = Format(TXT_SMB_LINKED_NONE_FORMAT, LinkCause(links.firstFailure).c_str());
    else
        text = Format(TXT_SMB_LINKED_SOME_FORMAT, files, linked, LinkCause(links.firstFailure).c_str());
    if (replaced > 0) text += "\r\n" + Format(TXT_SMB_REPLACED_FORMAT, replaced);

    // A share refused because the Server service is not running is not
    // published, so it is reported as not available.
    const bool shareStands = share.problem == ShareProblem::None;
    if (shareStands)
        text += "\r\n" + Format(TXT_SMB_NETWORK_PATH_FORMAT, computerName.c_str(), SMB_SHARE_NAME_ANSI);
    else
        text += "\r\n" + Format(TXT_SMB_SHARE_FAILED_FORMAT, SMB_SHARE_NAME_ANSI, ShareCause(share).c_str());

    // An empty link list leaves linked at 0, so it never counts as success.
    return {text, shareStands && failed == 0 && linked > 0};
}
