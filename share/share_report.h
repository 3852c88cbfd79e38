#pragma once
// What the SMB delivery button tells its user. No platform include, so that
// every outcome's message can be checked without Windows.
#include <string>

#include "share/share_outcome.h"

struct ShareReport {
    std::string text;  // code page 936, lines separated by "\r\n"
    bool success;      // the share stands and every file's link was made
};

// `links` is looked at only when the share folder is ready (without it no
// link can be placed). `computerName` names this computer on the network.
ShareReport BuildShareReport(const ShareOutcome& share, const LinkOutcome& links, const std::string& computerName);
