/*
 * Turns a byte string into the module grid of a QR code in byte mode, and scores finished grids by
 * the standard's penalty rules. EncodeQrCode picks the smallest version whose QrByteCapacity holds
 * the text. Unmasked then builds one Drawing: the patterns first, then the data codewords, which
 * are padded, split into blocks with Reed-Solomon error correction over GF(256), and interleaved.
 * Masked copies that Drawing for each of the eight masks, writes the final format bits and hands
 * out a QrCode. The reserved flags that the patterns set are what DrawCodewords and the masks
 * skip, so patterns must be drawn before codewords.
 */
#include "app/qr_code.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The standard's table of error correction, for L (row 0) and M (row 1):
// the error correction codewords of each block, and the number of blocks,
// by version (index 0 unused).
constexpr int EC_CODEWORDS_PER_BLOCK[2][QR_MAX_VERSION + 1] = {
    {0, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
};
constexpr int EC_BLOCKS[2][QR_MAX_VERSION + 1] = {
    {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
};

// The two bits of each level in the format information.
constexpr int FORMAT_LEVEL_BITS[2] = {1, 0};

constexpr int BYTE_MODE = 0x4;
constexpr int MODE_BITS = 4;
constexpr int SHORT_COUNT_BITS = 8;    // versions 1 to 9
constexpr int LONG_COUNT_BITS = 16;    // versions 10 to 40
constexpr int FIRST_LONG_COUNT_VERSION = 10;
constexpr int TERMINATOR_BITS = 4;
// Appended alternately, starting with the first, until the data codewords reach capacity.
constexpr uint8_t PAD_BYTES[2] = {0xEC, 0x11};

// The field of the error correction: GF(256) modulo x^8 + x^4 + x^3 + x^2 + 1.
constexpr int FIELD_POLYNOMIAL = 0x11D;
// Successive powers of this element are the roots of the error correction generator.
constexpr uint8_t FIELD_GENERATOR = 0x02;

// BCH codes of the format (15, 5) and version (18, 6) information.
constexpr int FORMAT_GENERATOR = 0x537;
constexpr int FORMAT_XOR_MASK = 0x5412;
constexpr int FORMAT_DATA_BITS = 5;
constexpr int FORMAT_BITS = 15;
constexpr int VERSION_GENERATOR = 0x1F25;
constexpr int VERSION_BITS = 18;
constexpr int FIRST_VERSION_WITH_INFORMATION = 7;

constexpr int FINDER_RADIUS = 4;     // the finder with its separator: 9 x 9 around its centre
constexpr int ALIGNMENT_RADIUS = 2;  // 5 x 5
constexpr int TIMING_LINE = 6;

// Penalty weights.
constexpr int RUN_PENALTY = 3;       // a run of five, and one more for each module beyond
constexpr int RUN_LENGTH = 5;
constexpr int BLOCK_PENALTY = 3;
constexpr int FINDER_LIKE_PENALTY = 40;
constexpr int BALANCE_PENALTY = 10;  // for each 5 % of dark modules away from half
constexpr int FINDER_LIKE_LENGTH = 11;
// Two 11-module windows, read along a row or column with 1 for dark, that LinePenalty charges
// FINDER_LIKE_PENALTY for.
constexpr uint8_t FINDER_LIKE[2][FINDER_LIKE_LENGTH] = {
    {1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1},
};

int LevelRow(QrLevel level) { return level == QrLevel::Low ? 0 : 1; }

// Version 1 is 21 modules on a side, version 40 is 177.
int SizeOf(int version) { return 17 + 4 * version; }

// Version 1 has no alignment centres; versions 2 to 6 have two per axis, 7 to 13 three, 14 to 20
// four.
int AlignmentCount(int version) { return version == 1 ? 0 : version / 7 + 2; }

// The rows (and columns) of the alignment patterns' centres, ascending.
std::vector<int> AlignmentPositions(int version)
{
    const int count = AlignmentCount(version);
    if (count == 0) return {};
    const int size = SizeOf(version);
    // Spacing between the later centres, rounded to an even number; version 32 takes 26 directly.
    // Version 7: count 3, size 45, step (28 + 6 + 1) / 4 * 2 = 16, giving centres 6, 22, 38.
    const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    std::vector<int> positions(static_cast<size_t>(count));
    positions[0] = TIMING_LINE;
    // Filled backwards from the last centre, seven modules in from the far edge; the first centre
    // is always the timing line.
    for (int i = count - 1, position = size - 7; i >= 1; --i, position -= step) positions[static_cast<size_t>(i)] = position;
    return positions;
}

// Modules that carry data and error correction, remainder bits included.
int RawDataModules(int version)
{
    // Version 1 gives (16 + 128) * 1 + 64 = 208 modules.
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int count = AlignmentCount(version);
        // Version 2, with count 2, loses (50 - 10) * 2 - 55 = 25 modules, one 5 x 5 alignment
        // pattern.
        modules -= (25 * count - 10) * count - 55;
        // Both 18-bit copies of the version information.
        if (version >= FIRST_VERSION_WITH_INFORMATION) modules -= 2 * VERSION_BITS;
    }
    return modules;
}

// Leftover bits carry no codeword: version 2 has 359 modules, so 44 codewords and 7 remainder
// bits, which DrawCodewords leaves at 0 before masking.
int TotalCodewords(int version) { return RawDataModules(version) / 8; }

int DataCodewords(int version, QrLevel level)
{
    const int row = LevelRow(level);
    // Version 1 at Low: 26 - 7 * 1 = 19 data codewords.
    return TotalCodewords(version) - EC_CODEWORDS_PER_BLOCK[row][version] * EC_BLOCKS[row][version];
}

int CountBits(int version) { return version < FIRST_LONG_COUNT_VERSION ? SHORT_COUNT_BITS : LONG_COUNT_BITS; }

// Multiplies from b's highest bit down: each step doubles the product, reducing by
// FIELD_POLYNOMIAL when bit 7 was set before the shift, then adds a (by XOR) when the current bit
// of b is 1, so the result stays below 256.
uint8_t FieldMultiply(uint8_t a, uint8_t b)
{
    int product = 0;
    for (int bit = 7; bit >= 0; --bit) {
        product = (product << 1) ^ ((product >> 7) * FIELD_POLYNOMIAL);
        product ^= ((b >> bit) & 1) * a;
    }
    return static_cast<uint8_t>(product);
}

// The generator polynomial of `degree` error correction codewords, without
// its leading 1, highest power first.
std::vector<uint8_t> Generator(int degree)
{
    // Starts as the polynomial 1, its constant term last; each pass multiplies by x minus the next
    // power of FIELD_GENERATOR, so degree passes leave degree coefficients after the implied
    // leading 1.
    std::vector<uint8_t> result(static_cast<size_t>(degree), 0);
    result.back() = 1;
    uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        for (size_t j = 0; j < result.size(); ++j) {
            result[j] = FieldMultiply(result[j], root);
            if (j + 1 < result.size()) result[j] ^= result[j + 1];
        }
        root = FieldMultiply(root, FIELD_GENERATOR);
    }
    return result;
}

std::vector<uint8_t> ErrorCorrection(const std::vector<uint8_t>& data, const std::vector<uint8_t>& generator)
{
    // Polynomial long division, one data byte at a time; the remainder after the last byte is the
    // error correction, and on empty data it stays all zero.
    std::vector<uint8_t> remainder(generator.size(), 0);
    for (const uint8_t byte : data) {
        // The leading coefficient once this byte enters; the shift drops it, and the generator
        // scaled by it is subtracted (XOR) from the rest.
        const uint8_t factor = byte ^ remainder.front();
        remainder.erase(remainder.begin());
        remainder.push_back(0);
        for (size_t i = 0; i < remainder.size(); ++i) remainder[i] ^= FieldMultiply(generator[i], factor);
    }
    return remainder;
}

void AppendBits(std::vector<uint8_t>* bits, uint32_t value, int count)
{
    // The most significant of the count bits first.
    for (int i = count - 1; i >= 0; --i) bits->push_back(static_cast<uint8_t>((value >> i) & 1));
}

// The data codewords: mode, count, the bytes, terminator and padding.
std::vector<uint8_t> DataCodewordsOf(const std::string& bytes, int version, QrLevel level)
{
    // Holds the content only while bytes.size() is within QrByteCapacity, which both public
    // encoders check first.
    const size_t capacityBits = static_cast<size_t>(DataCodewords(version, level)) * 8;
    std::vector<uint8_t> bits;
    AppendBits(&bits, BYTE_MODE, MODE_BITS);
    AppendBits(&bits, static_cast<uint32_t>(bytes.size()), CountBits(version));
    for (const char c : bytes) AppendBits(&bits, static_cast<unsigned char>(c), 8);
    // Up to four zero bits, fewer when capacity ends sooner: 17 bytes at version 1 Low take 4 + 8
    // + 136 = 148 of 152 bits, leaving exactly 4.
    AppendBits(&bits, 0, static_cast<int>(std::min<size_t>(TERMINATOR_BITS, capacityBits - bits.size())));
    while (bits.size() % 8 != 0) bits.push_back(0);
    std::vector<uint8_t> codewords;
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t j = 0; j < 8; ++j) byte = static_cast<uint8_t>((byte << 1) | bits[i + j]);
        codewords.push_back(byte);
    }
    // An empty text gives 12 + 4 = 16 bits, two codewords, then 17 pad bytes at version 1 Low.
    for (size_t i = 0; codewords.size() < capacityBits / 8; ++i) codewords.push_back(PAD_BYTES[i % 2]);
    return codewords;
}

// The data split into the version's blocks, each followed by its error
// correction, read out column by column as the standard interleaves them.
std::vector<uint8_t> InterleavedCodewords(const std::vector<uint8_t>& data, int version, QrLevel level)
{
    const int row = LevelRow(level);
    const int blockCount = EC_BLOCKS[row][version];
    const int ecLength = EC_CODEWORDS_PER_BLOCK[row][version];
    const int total = TotalCodewords(version);
    // Blocks share the codewords as evenly as possible, and the last total % blockCount blocks
    // hold one data codeword more. Version 10 Low: 346 codewords in 4 blocks, so 2 short blocks of
    // 86 (68 data) and 2 long ones of 87 (69 data).
    const int shortBlocks = blockCount - total % blockCount;
    const int shortLength = total / blockCount;  // data and error correction of a short block
    // All blocks of a version have one error correction length, so one generator serves them all.
    const std::vector<uint8_t> generator = Generator(ecLength);

    std::vector<std::vector<uint8_t>> blocks;
    size_t taken = 0;
    for (int i = 0; i < blockCount; ++i) {
        const size_t dataLength = static_cast<size_t>(shortLength - ecLength + (i < shortBlocks ? 0 : 1));
        std::vector<uint8_t> block(data.begin() + static_cast<std::ptrdiff_t>(taken),
                                   data.begin() + static_cast<std::ptrdiff_t>(taken + dataLength));
        taken += dataLength;
        const std::vector<uint8_t> ec = ErrorCorrection(block, generator);
        // The placeholder at index shortLength - ecLength gives every block the same length, so
        // the readout below indexes all blocks alike.
        if (i < shortBlocks) block.push_back(0);  // a place holder, skipped below
        block.insert(block.end(), ec.begin(), ec.end());
        blocks.push_back(block);
    }
    std::vector<uint8_t> result;
    for (size_t i = 0; i < blocks[0].size(); ++i) {
        for (size_t j = 0; j < blocks.size(); ++j) {
            // That column exists only in long blocks, so short blocks' placeholders are skipped
            // there. The result is all data codewords column by column, then all error correction
            // codewords.
            if (i != static_cast<size_t>(shortLength - ecLength) || static_cast<int>(j) >= shortBlocks) {
                result.push_back(blocks[j][i]);
            }
        }
    }
    return result;
}

// The modules while a code is drawn: their colour, and which belong to a
// pattern (and so carry no data and are never masked).
struct Drawing {
    int size;
    // 1 for a dark module, row by row, laid out as QrCode::modules.
    std::vector<uint8_t> dark;
    // 1 for a module set by SetPattern; DrawCodewords and the masks leave these alone.
    std::vector<uint8_t> reserved;

    explicit Drawing(int modulesPerSide)
        : size(modulesPerSide),
          dark(static_cast<size_t>(modulesPerSide) * static_cast<size_t>(modulesPerSide), 0),
          reserved(dark.size(), 0)
    {
    }

    // Row-major index; x and y must lie within 0 to size - 1.
    size_t At(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x); }

    void SetPattern(int x, int y, bool isDark)
    {
        dark[At(x, y)] = isDark ? 1 : 0;
        reserved[At(x, y)] = 1;
    }
};

void DrawFinder(Drawing* d, int centreX, int centreY)
{
    for (int dy = -FINDER_RADIUS; dy <= FINDER_RADIUS; ++dy) {
        for (int dx = -FINDER_RADIUS; dx <= FINDER_RADIUS; ++dx) {
            const int x = centreX + dx;
            const int y = centreY + dy;
            // The finders sit in the corners, so the separator ring falls off the grid on the
            // outer sides and is clipped.
            if (x < 0 || y < 0 || x >= d->size || y >= d->size) continue;
            const int distance = std::max(std::abs(dx), std::abs(dy));
            // Rings by distance from the centre: 0 and 1 dark (a 3 x 3 core), 2 light, 3 dark, 4
            // light as the separator.
            d->SetPattern(x, y, distance != 2 && distance != 4);
        }
    }
}

void DrawAlignment(Drawing* d, int centreX, int centreY)
{
    for (int dy = -ALIGNMENT_RADIUS; dy <= ALIGNMENT_RADIUS; ++dy) {
        for (int dx = -ALIGNMENT_RADIUS; dx <= ALIGNMENT_RADIUS; ++dx) {
            // Dark centre and dark outer ring with a light ring between; centres lie from 6 to
            // size - 7, so no clipping is needed.
            d->SetPattern(centreX + dx, centreY + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
        }
    }
}

bool Bit(int value, int index) { return ((value >> index) & 1) != 0; }

// The format information (level and mask) in its two copies, and the dark
// module beside the lower left finder.
void DrawFormat(Drawing* d, QrLevel level, int mask)
{
    // Five data bits: the level's two bits above the three mask bits.
    const int data = (FORMAT_LEVEL_BITS[LevelRow(level)] << 3) | mask;
    int remainder = data;
    // Ten shifts, reducing by FORMAT_GENERATOR whenever a bit reaches position 10, leave the
    // 10-bit BCH remainder.
    for (int i = 0; i < FORMAT_BITS - FORMAT_DATA_BITS; ++i) remainder = (remainder << 1) ^ ((remainder >> 9) * FORMAT_GENERATOR);
    const int bits = ((data << 10) | remainder) ^ FORMAT_XOR_MASK;
    const int size = d->size;
    // First copy around the upper left finder: down column 8 from the top, skipping the timing
    // module at row 6, through (8, 8), then leftward along row 8, skipping column 6.
    for (int i = 0; i <= 5; ++i) d->SetPattern(8, i, Bit(bits, i));
    d->SetPattern(8, 7, Bit(bits, 6));
    d->SetPattern(8, 8, Bit(bits, 7));
    d->SetPattern(7, 8, Bit(bits, 8));
    for (int i = 9; i < FORMAT_BITS; ++i) d->SetPattern(14 - i, 8, Bit(bits, i));
    // Second copy split between the other two finders: bits 0 to 7 leftward along row 8 from the
    // right edge, bits 8 to 14 down column 8 to the bottom edge.
    for (int i = 0; i < 8; ++i) d->SetPattern(size - 1 - i, 8, Bit(bits, i));
    for (int i = 8; i < FORMAT_BITS; ++i) d->SetPattern(8, size - FORMAT_BITS + i, Bit(bits, i));
    // Always dark, just above bit 8 of the second copy.
    d->SetPattern(8, size - 8, true);
}

// The version information in its two copies (versions 7 and up).
void DrawVersion(Drawing* d, int version)
{
    if (version < FIRST_VERSION_WITH_INFORMATION) return;
    int remainder = version;
    // The 12-bit BCH remainder of the six version bits by VERSION_GENERATOR.
    for (int i = 0; i < 12; ++i) remainder = (remainder << 1) ^ ((remainder >> 11) * VERSION_GENERATOR);
    const int bits = (version << 12) | remainder;
    for (int i = 0; i < VERSION_BITS; ++i) {
        // Bit i lands in a 3 x 6 block: a covers three lines from size - 11, b six lines from the
        // edge; the second call mirrors it across the diagonal, beside the lower left finder.
        const int a = d->size - 11 + i % 3;
        const int b = i / 3;
        d->SetPattern(a, b, Bit(bits, i));
        d->SetPattern(b, a, Bit(bits, i));
    }
}

void DrawPatterns(Drawing* d, int version, QrLevel level)
{
    const int size = d->size;
    // The timing lines span the whole grid; the finders drawn next overwrite their ends.
    for (int i = 0; i < size; ++i) {
        d->SetPattern(TIMING_LINE, i, i % 2 == 0);
        d->SetPattern(i, TIMING_LINE, i % 2 == 0);
    }
    DrawFinder(d, 3, 3);
    DrawFinder(d, size - 4, 3);
    DrawFinder(d, 3, size - 4);
    const std::vector<int> positions = AlignmentPositions(version);
    // For version 1 the list is empty and the loops below do not run.
    const size_t last = positions.size() - 1;
    for (size_t i = 0; i < positions.size(); ++i) {
        for (size_t j = 0; j < positions.size(); ++j) {
            // Not over the three finders.
            if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)) continue;
            DrawAlignment(d, positions[i], positions[j]);
        }
    }
    DrawFormat(d, level, 0);  // reserves its modules; drawn again with the mask
    DrawVersion(d, version);
}

// The codewords' bits along the standard's path: two columns at a time from
// the right, up and down in turn, around the patterns.
void DrawCodewords(Drawing* d, const std::vector<uint8_t>& codewords)
{
    const size_t bitCount = codewords.size() * 8;
    size_t next = 0;
    // Pairs run from the right edge to column 0; the timing column is skipped by moving to 5, so
    // the pairs below it are (5, 4), (3, 2), (1, 0).
    for (int right = d->size - 1; right >= 1; right -= 2) {
        if (right == TIMING_LINE) right = TIMING_LINE - 1;
        // Direction alternates by pair: the first pair, at 16 + 4 * version, gives 0 and runs
        // upward, as does the pair at 8; the pair at 5 then runs downward.
        const bool upward = ((right + 1) & 2) == 0;
        for (int step = 0; step < d->size; ++step) {
            const int y = upward ? d->size - 1 - step : step;
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                // Reserved modules are passed without using a bit; modules past the last bit stay
                // 0 until masking.
                if (d->reserved[d->At(x, y)] || next >= bitCount) continue;
                // Most significant bit of each codeword first.
                d->dark[d->At(x, y)] = (codewords[next / 8] >> (7 - next % 8)) & 1;
                ++next;
            }
        }
    }
}

// A true result inverts a data module; any mask above 6 takes the last formula.
bool MaskFlips(int mask, int x, int y)
{
    switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (x / 3 + y / 2) % 2 == 0;
    case 5: return x * y % 2 + x * y % 3 == 0;
    case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
    default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

// drawing is taken by value, so each mask starts from the same unmasked grid.
QrCode Masked(Drawing drawing, QrLevel level, int version, int mask)
{
    for (int y = 0; y < drawing.size; ++y) {
        for (int x = 0; x < drawing.size; ++x) {
            if (!drawing.reserved[drawing.At(x, y)] && MaskFlips(mask, x, y)) drawing.dark[drawing.At(x, y)] ^= 1;
        }
    }
    // Replaces the mask 0 format bits from DrawPatterns; they are reserved, so the loop above left
    // them alone.
    DrawFormat(&drawing, level, mask);
    QrCode code;
    code.version = version;
    code.size = drawing.size;
    code.mask = mask;
    code.modules = std::move(drawing.dark);
    return code;
}

// The code drawn up to its mask.
Drawing Unmasked(const std::string& bytes, QrLevel level, int version)
{
    Drawing drawing(SizeOf(version));
    // Patterns first: DrawCodewords routes bits around their reserved flags.
    DrawPatterns(&drawing, version, level);
    DrawCodewords(&drawing, InterleavedCodewords(DataCodewordsOf(bytes, version, level), version, level));
    return drawing;
}

// Penalty of runs and finder-like patterns along one line, `at(i)` its modules.
template <typename ModuleAt>
int LinePenalty(int size, ModuleAt at)
{
    int penalty = 0;
    int run = 1;
    for (int i = 1; i <= size; ++i) {
        // i runs one past the end so the last run is scored too.
        if (i < size && at(i) == at(i - 1)) {
            ++run;
            continue;
        }
        // A run of 5 scores 3, a run of 7 scores 3 + 2 = 5.
        if (run >= RUN_LENGTH) penalty += RUN_PENALTY + run - RUN_LENGTH;
        run = 1;
    }
    // Every window is checked against both patterns, so overlapping matches each score.
    for (int i = 0; i + FINDER_LIKE_LENGTH <= size; ++i) {
        for (const auto& pattern : FINDER_LIKE) {
            bool same = true;
            for (int k = 0; k < FINDER_LIKE_LENGTH && same; ++k) same = at(i + k) == pattern[k];
            if (same) penalty += FINDER_LIKE_PENALTY;
        }
    }
    return penalty;
}

}  // namespace

size_t QrByteCapacity(int version, QrLevel level)
{
    // 0 outside 1 to 40.
    if (version < QR_MIN_VERSION || version > QR_MAX_VERSION) return 0;
    // Data bits less the mode and count headers, rounded down to whole bytes: version 1 Low holds
    // (152 - 4 - 8) / 8 = 17.
    const int bits = DataCodewords(version, level) * 8 - MODE_BITS - CountBits(version);
    return static_cast<size_t>(bits / 8);
}

QrCode EncodeQrCodeAs(const std::string& bytes, QrLevel level, int version, int mask)
{
    // A mask outside 0 to 7, or text beyond the capacity, gives a QrCode with version 0.
    if (mask < 0 || mask >= QR_MASK_COUNT || bytes.size() > QrByteCapacity(version, level)) return QrCode();
    return Masked(Unmasked(bytes, level, version), level, version, mask);
}

QrCode EncodeQrCode(const std::string& bytes, QrLevel level)
{
    int version = QR_MIN_VERSION;
    while (version <= QR_MAX_VERSION && bytes.size() > QrByteCapacity(version, level)) ++version;
    if (version > QR_MAX_VERSION) return QrCode();
    // Built once; Masked copies it for each mask.
    const Drawing drawing = Unmasked(bytes, level, version);
    QrCode best;
    int bestPenalty = 0;
    for (int mask = 0; mask < QR_MASK_COUNT; ++mask) {
        QrCode code = Masked(drawing, level, version, mask);
        const int penalty = QrPenalty(code);
        // The first mask is always taken, later ones only with a strictly lower penalty, so ties
        // keep the lowest mask number.
        if (best.version == 0 || penalty < bestPenalty) {
            best = std::move(code);
            bestPenalty = penalty;
        }
    }
    return best;
}

int QrPenalty(const QrCode& code)
{
    const int size = code.size;
    int penalty = 0;
    // Runs and finder-like windows along each row, then each column.
    for (int y = 0; y < size; ++y) penalty += LinePenalty(size, [&](int x) { return code.IsDark(x, y) ? 1 : 0; });
    for (int x = 0; x < size; ++x) penalty += LinePenalty(size, [&](int y) { return code.IsDark(x, y) ? 1 : 0; });
    // Each 2 x 2 square of one colour scores, overlaps included: a 3 x 3 area of one colour scores
    // 4 * 3 = 12.
    for (int y = 0; y + 1 < size; ++y) {
        for (int x = 0; x + 1 < size; ++x) {
            const bool dark = code.IsDark(x, y);
            if (code.IsDark(x + 1, y) == dark && code.IsDark(x, y + 1) == dark && code.IsDark(x + 1, y + 1) == dark) {
                penalty += BLOCK_PENALTY;
            }
        }
    }
    long dark = 0;
    for (const uint8_t module : code.modules) dark += module;
    const long total = static_cast<long>(code.modules.size());
    // Whole 5 % steps away from half, rounded down: 441 modules with 180 dark give |3600 - 4410| /
    // 441 = 1, so 10.
    penalty += static_cast<int>(std::labs(20 * dark - 10 * total) / total) * BALANCE_PENALTY;
    return penalty;
}
