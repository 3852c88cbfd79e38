#pragma once
#include <string>

// The first IPv4 address that the host's own name resolves to, as dotted
// text, or "127.0.0.1" when the lookup fails or gives no address.
std::string GetOwnAddress();
