#pragma once
#include <string>

// The part of a path after its last '\\' or '/', or the whole path when it
// holds neither. Sender, page, share links and receiver all name files this way.
std::string BareName(const std::string& path);
