// Any bytes as the text of a code, at either level: the code is the smallest
// that holds them, its finders, timing lines and format information stand
// where a reader looks for them and name its level and mask, and no other
// mask has a lower penalty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/qr_code.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QrLevel level = size > 0 && (data[0] & 1) ? QrLevel::Low : QrLevel::Medium;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const QrCode code = EncodeQrCode(text, level);
    if (code.version == 0) {
        Require(text.size() > QrByteCapacity(QR_MAX_VERSION, level));
        return 0;
    }
    Require(text.size() <= QrByteCapacity(code.version, level));
    Require(code.version == QR_MIN_VERSION || text.size() > QrByteCapacity(code.version - 1, level));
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
    const int penalty = QrPenalty(code);
    for (int mask = 0; mask < QR_MASK_COUNT; ++mask) {
        const QrCode other = EncodeQrCodeAs(text, level, code.version, mask);
        if (mask == code.mask) Require(other.modules == code.modules);
        Require(QrPenalty(other) >= penalty);
    }
    return 0;
}
