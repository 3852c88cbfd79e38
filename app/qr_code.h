#pragma once
// QR codes of a text, as a phone's camera reads them: the QR code standard's
// byte mode, error correction level L or M, the smallest version (1 to 40)
// that holds the text, and the mask that the standard's penalty rules
// prefer. No platform include; any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How much of the code may be lost and still read: L about 7 %, M about 15 %.
enum class QrLevel { Low, Medium };

constexpr int QR_MIN_VERSION = 1;
constexpr int QR_MAX_VERSION = 40;
constexpr int QR_MASK_COUNT = 8;
// The light margin that readers need around the code, in modules.
constexpr int QR_QUIET_ZONE = 4;

struct QrCode {
    int version = 0;  // 1 to 40; 0 when the text does not fit any version
    int size = 0;     // modules on each side: 17 + 4 * version
    int mask = -1;    // 0 to 7
    std::vector<uint8_t> modules;  // size * size, row by row; 1 for a dark module

    bool IsDark(int x, int y) const { return modules[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] != 0; }
};

// The bytes that version `version` holds at `level` in byte mode.
size_t QrByteCapacity(int version, QrLevel level);

// The code of `bytes` at the smallest version that holds them, with the mask
// of the lowest penalty (the lowest number among equals). Version 0 when they
// are longer than version 40 holds.
QrCode EncodeQrCode(const std::string& bytes, QrLevel level);

// The code of `bytes` at this version with this mask; version 0 when the
// version does not hold them or the version or mask does not exist. For the
// comparison with other encoders.
QrCode EncodeQrCodeAs(const std::string& bytes, QrLevel level, int version, int mask);

// The standard's penalty of a finished code: runs of five or more modules of
// one colour, 2 x 2 blocks of one colour, patterns that look like a finder,
// and a share of dark modules away from half.
int QrPenalty(const QrCode& code);
