#pragma once
// Share publishing: the share folder, the network share "TVShare" that
// publishes it, and the symbolic links in it that name the published files.
// Free of any window: the SMB delivery button reports what these did.
#include <windows.h>
#include <lm.h>

#include <string>
#include <vector>

#include "share/share_outcome.h"

// The record that publishes the share folder as a disk share: open to all
// (GENERIC_ALL), with no limit on the number of users, no password and no
// security descriptor. Its strings are constants that outlive the record.
SHARE_INFO_502 BuildShareRecord();

// Creates the share folder (an existing one is fine) and adds the share on
// the local computer, telling what became of both. A share of the same name
// that already publishes the share folder counts as standing.
ShareOutcome EnsureSMBShareWithOutcome();

// True when the share is taken to stand: added now, already publishing the
// share folder, or refused only because the Server service is not running.
bool EnsureSMBShare();

// Makes a symbolic link to a file at `link`. Success is judged by the link
// being there afterwards, not by the call's answer alone: a system without
// symbolic links may answer success and make nothing.
LinkAttempt MakeFileSymbolicLink(const std::wstring& link, const std::wstring& target);

using LinkMaker = LinkAttempt (*)(const std::wstring& link, const std::wstring& target);

// For each path (full paths, UTF-16), in order: replaces
// whatever stands in the share folder under the path's bare name by a link to
// the path. Tells per file whether its link stands at the end.
LinkOutcome LinkFilesToSMBWithOutcome(const std::vector<std::wstring>& selectedFiles,
                                      LinkMaker makeLink = MakeFileSymbolicLink);

// The same, for callers that need no account of it.
void LinkFilesToSMB(const std::vector<std::wstring>& selectedFiles);
