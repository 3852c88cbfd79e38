// Any bytes as the text of a code, at either level: the version is the
// smallest that holds them, the finders, timing lines and format information
// stand where a reader looks for them and name the level and mask, and the
// encoder's own mask is one that no other mask beats on penalty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/qr_code.h"

namespace {

// Longer than any address the window shows.
constexpr size_t ADDRESS_LENGTH = 48;
// Texts up to this many bytes (versions 1 to 7); the comparison with another
// encoder covers the larger versions, whose codes take long to make in the
// sanitizers' builds.
constexpr size_t LONG_TEXT_LIMIT = 120;

void Require(bool condition)
{
    if (!condition) std::abort();
}

void RequireFinder(const QrCode& code, int left, int top)
{
    for (int dy = 0; dy < 7; ++dy) {
        for (int dx = 0; dx < 7; ++dx) {
            const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
            Require(code.IsDark(left + dx, top + dy) == (ring != 2));
        }
    }
}

// The 15 format bits of the copy around the upper left finder, and of the
// one split between the other two.
int FormatBits(const QrCode& code, bool second)
{
    int bits = 0;
    for (int i = 0; i < 15; ++i) {
        int x = 0;
        int y = 0;
        if (!second) {
            if (i <= 5) { x = 8; y = i; }
            else if (i == 6) { x = 8; y = 7; }
            else if (i == 7) { x = 8; y = 8; }
            else if (i == 8) { x = 7; y = 8; }
            else { x = 14 - i; y = 8; }
        } else if (i < 8) {
            x = code.size - 1 - i;
            y = 8;
        } else {
            x = 8;
            y = code.size - 15 + i;
        }
        bits |= (code.IsDark(x, y) ? 1 : 0) << i;
    }
    return bits;
}

// What every code shows a reader: its size, finders, timing lines, the
// dark module, and the same format information twice, naming its level and mask.
void RequireStructure(const QrCode& code, QrLevel level)
{
    Require(code.size == 17 + 4 * code.version && code.modules.size() == static_cast<size_t>(code.size * code.size));
    RequireFinder(code, 0, 0);
    RequireFinder(code, code.size - 7, 0);
    RequireFinder(code, 0, code.size - 7);
    for (int i = 8; i < code.size - 8; ++i) {
        Require(code.IsDark(i, 6) == (i % 2 == 0));
        Require(code.IsDark(6, i) == (i % 2 == 0));
    }
    Require(code.IsDark(8, code.size - 8));
    const int format = FormatBits(code, false);
    Require(format == FormatBits(code, true));
    const int unmasked = format ^ 0x5412;
    Require(((unmasked >> 13) & 3) == (level == QrLevel::Low ? 1 : 0));
    Require(((unmasked >> 10) & 7) == code.mask);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > LONG_TEXT_LIMIT) return 0;
    const uint8_t choice = size > 0 ? data[0] : 0;
    const QrLevel level = (choice & 1) ? QrLevel::Low : QrLevel::Medium;
    const std::string text(reinterpret_cast<const char*>(data), size);
    int version = QR_MIN_VERSION;
    while (version < QR_MAX_VERSION && text.size() > QrByteCapacity(version, level)) ++version;
    Require(text.size() <= QrByteCapacity(version, level));
    Require(version == QR_MIN_VERSION || text.size() > QrByteCapacity(version - 1, level));
    // Most texts get one code with a mask that the text picks; one in eight
    // of an address's length the encoder's own choice among all eight, which
    // evaluates every mask and so takes longer.
    if (size > ADDRESS_LENGTH || (choice & 0x0E) != 0) {
        const QrCode code = EncodeQrCodeAs(text, level, version, (choice >> 4) % QR_MASK_COUNT);
        Require(code.version == version && code.mask == (choice >> 4) % QR_MASK_COUNT);
        RequireStructure(code, level);
        return 0;
    }
    const QrCode code = EncodeQrCode(text, level);
    Require(code.version == version);
    RequireStructure(code, level);
    const int penalty = QrPenalty(code);
    for (int mask = 0; mask < QR_MASK_COUNT; ++mask) {
        const QrCode other = EncodeQrCodeAs(text, level, code.version, mask);
        if (mask == code.mask) Require(other.modules == code.modules);
        Require(QrPenalty(other) >= penalty);
    }
    return 0;
}
