// Feeds arbitrary text to the reader of the target box (each pair of bytes
// one UTF-16 unit): it must never fail, and what it reads must hold up: an
// address is another computer's in the strict dotted form and reads back as
// itself, a name passes no blank, control character or numeric form on to a
// lookup, and its text is never longer than what was typed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ipv4_address.h"
#include "discovery/beacon.h"
#include "discovery/target_text.h"

static void CheckName(const std::wstring& name)
{
    if (name.empty() || name.size() > MAX_COMPUTER_NAME_LENGTH + 1) abort();
    for (const wchar_t c : name) {
        if (c < 0x20 || c == L' ' || c == L':' || c == L'/' || c == L'\\' || c == 0x3000) abort();
    }
    bool digitsAndDots = true;
    for (const wchar_t c : name) digitsAndDots = digitsAndDots && ((c >= L'0' && c <= L'9') || c == L'.');
    if (digitsAndDots) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring typed;
    for (size_t i = 0; i + 1 < size; i += 2) typed += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    const TypedTarget got = ReadTypedTarget(typed);
    if (got.text.size() > typed.size()) abort();
    switch (got.kind) {
    case TypedTarget::Empty:
        if (!got.text.empty() || got.address) abort();
        break;
    case TypedTarget::Address: {
        if (!got.address || !IsAnotherComputersAddress(*got.address)) abort();
        const std::string dotted = FormatDottedIPv4(*got.address);
        if (got.text != std::wstring(dotted.begin(), dotted.end())) abort();
        break;
    }
    case TypedTarget::Name:
        if (got.address) abort();
        CheckName(got.text);
        break;
    case TypedTarget::Malformed:
        if (got.address) abort();
        break;
    }
    return 0;
}
