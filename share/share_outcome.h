#pragma once
// What the share step and the link step did, as the SMB delivery button
// reports it. No platform include: the platform layer fills these in, the
// report is built from them without it.
#include <string>
#include <vector>

// Why the network share is not available, or None when it stands.
enum class ShareProblem {
    None,              // added now, or an existing share of the name already publishes the share folder
    NeedsAdmin,        // the share call was refused: adding shares takes administrator rights
    ServerNotStarted,  // the Server service is not running, so nothing is published
    NotSupported,      // the system has no file sharing to add a share to
    NameTaken,         // a share of the name exists and publishes some other folder
    Other,             // any other status, reported by its number
};

struct ShareOutcome {
    bool folderReady = false;          // the share folder exists as a folder
    unsigned long folderError = 0;     // why it could not be created, when it is not ready
    ShareProblem problem = ShareProblem::Other;
    unsigned long status = 0;          // what the share call answered
};

// Why one link could not be made, or None when it was.
enum class LinkProblem {
    None,
    NeedsPrivilege,  // creating symbolic links is a right that the user lacks
    NotMade,         // the call reported success, yet no link is there
    Other,           // any other error, reported by its number
};

struct LinkAttempt {
    LinkProblem problem = LinkProblem::None;
    unsigned long error = 0;
};

// What became of one file's link once all files have been linked.
enum class LinkResult {
    Linked,    // its link stands in the share folder
    Replaced,  // a file of the same name later in the list took over the link's name
    Failed,    // its link could not be made
};

struct LinkOutcome {
    std::vector<LinkResult> results;  // one per file, in the order given
    LinkAttempt firstFailure;         // why the first failed link failed
};
