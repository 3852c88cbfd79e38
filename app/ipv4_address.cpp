#include "app/ipv4_address.h"

namespace {

constexpr int ADDRESS_PARTS = 4;
constexpr int MAX_PART_DIGITS = 3;
constexpr uint32_t MAX_PART_VALUE = 255;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<uint32_t> ParseDottedIPv4(const std::string& text)
{
    uint32_t address = 0;
    size_t at = 0;
    for (int part = 0; part < ADDRESS_PARTS; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        const size_t start = at;
        uint32_t value = 0;
        // The three-digit cap stops reading early: in "1234.0.0.0" the fourth digit is left where
        // a dot must come, and the text is refused.
        while (at < text.size() && IsDigit(text[at]) && at - start < MAX_PART_DIGITS) {
            value = value * 10 + static_cast<uint32_t>(text[at] - '0');
            ++at;
        }
        const size_t digits = at - start;
        // Example: "256" has three digits but fails on its value.
        if (digits == 0 || value > MAX_PART_VALUE) return std::nullopt;
        // Refuses "01" and "007", but a lone "0" passes.
        if (digits > 1 && text[start] == '0') return std::nullopt;
        address = (address << 8) | value;
    }
    // Refuses anything after the fourth part, such as "1.2.3.4.5" or a trailing space.
    if (at != text.size()) return std::nullopt;
    return address;
}

std::string FormatDottedIPv4(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool IsLoopbackOrUnspecified(uint32_t address)
{
    return (address >> 24) == 127 || address == 0;
}
