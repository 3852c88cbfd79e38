// The QR encoder against codes made by another encoder (Python's qrcode
// package, version 7.4, in byte mode with the same version and mask): every
// module of each code, compared through a hash of its rows, and one small
// code module by module.
#include "app/qr_code.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The test data: `length` bytes that are the same in the other encoder's script.
std::string DataOf(size_t length, int seed)
{
    std::string data;
    // Each byte keeps only the low eight bits of the sum, and the i >> 3 term stays 0 for the
    // first eight bytes; for example, length 3 and seed 1 give the bytes 11, 48 and 85.
    for (size_t i = 0; i < length; ++i) data += static_cast<char>((i * 37 + static_cast<size_t>(seed) * 11 + (i >> 3)) & 0xFF);
    return data;
}

// 64-bit FNV-1a over the modules, row by row, one byte (0 or 1) each.
uint64_t ModuleHash(const QrCode& code)
{
    // Starts from the 64-bit FNV offset basis, XORs in each module's 0 or 1 and multiplies by the
    // FNV prime, so the result depends on module order: a transposed code hashes differently.
    uint64_t hash = 14695981039346656037ULL;
    for (int y = 0; y < code.size; ++y) {
        // x runs inside y, so modules are taken row by row, left to right, matching the other
        // encoder's script.
        for (int x = 0; x < code.size; ++x) {
            hash ^= code.IsDark(x, y) ? 1u : 0u;
            hash *= 1099511628211ULL;
        }
    }
    return hash;
}

// Its 23 bytes exceed the 14 that version 1 holds at Medium but fit the 26 of version 2, which is
// why its cases below name version 2.
const char ADDRESS[] = "http://10.201.5.1:8080/";

TEST(QrCode, EveryModuleAsAnotherEncoderMakesIt)
{
    // M and L shorten the case table.
    const QrLevel M = QrLevel::Medium, L = QrLevel::Low;
    const struct {
        std::string data;
        QrLevel level;
        int version;
        int mask;
        uint64_t hash;
    } cases[] = {
        {ADDRESS, M, 2, 0, 0x22ff5e397c44099fULL},
        {ADDRESS, M, 2, 5, 0x5c489093690de878ULL},
        {"A", M, 1, 3, 0xdddaf36b26450131ULL},
        {"", L, 1, 0, 0x64127d929f7ceed1ULL},
        {DataOf(17, 1), L, 1, 7, 0xe61411e62b2b4c6bULL},     // full
        {DataOf(26, 2), M, 2, 1, 0xa443bfc4c5f3d339ULL},     // full
        {DataOf(42, 3), M, 3, 2, 0x50021565f9e22098ULL},     // full
        {DataOf(100, 4), M, 6, 4, 0xb58a5c0c54d5259eULL},    // four blocks
        {DataOf(122, 5), M, 7, 6, 0xea49376acd94dc35ULL},    // version information
        {DataOf(200, 6), M, 10, 3, 0xa9a06ec919858abdULL},   // 16-bit count, blocks of two lengths
        {DataOf(300, 7), L, 11, 5, 0xa86693808b8c0966ULL},
        {DataOf(500, 8), M, 17, 0, 0x9156e3bd0e359a09ULL},
        {DataOf(1000, 9), M, 27, 1, 0x0a7e8eb79c3266e6ULL},
        {DataOf(1200, 10), M, 32, 2, 0xa950f129f4dcd488ULL},  // the odd alignment spacing
        {DataOf(2331, 11), M, 40, 7, 0x37199cabecb78cd5ULL},  // the largest, full
        {DataOf(2953, 12), L, 40, 4, 0x39afadbea1d465e7ULL},
    };
    for (const auto& c : cases) {
        // EncodeQrCodeAs is given the version and mask rather than choosing them, so the result is
        // comparable with the other encoder's code made under the same settings.
        const QrCode code = EncodeQrCodeAs(c.data, c.level, c.version, c.mask);
        // Stops the test at a wrong version, since a rejected input gives version 0 (see the
        // checks further down) and the size and hash would then mean nothing; the data size
        // identifies the case.
        ASSERT_EQ(code.version, c.version) << c.data.size();
        // For example, version 2 gives 25 modules a side and version 40 gives 177.
        EXPECT_EQ(code.size, 17 + 4 * c.version);
        EXPECT_EQ(code.mask, c.mask);
        EXPECT_EQ(ModuleHash(code), c.hash) << "version " << c.version << " mask " << c.mask;
    }
}

TEST(QrCode, SmallestCodeModuleByModule)
{
    // '#' is a dark module and '.' a light one; string y lists row y from x = 0 to 20.
    const char* const rows[] = {
        "#######.#..#..#######",
        "#.....#.#####.#.....#",
        "#.###.#...#.#.#.###.#",
        "#.###.#.##.##.#.###.#",
        "#.###.#..###..#.###.#",
        "#.....#..#.##.#.....#",
        "#######.#.#.#.#######",
        "........##.##........",
        "#.##.###..###.#..#.##",
        ".#.##..#.#.####..#...",
        "##..###.##.#.....##.#",
        "#.##.#.....#..#####..",
        "#..####..#..#..#..#..",
        "........#.##..#..#..#",
        "#######.#..##..#.#...",
        "#.....#.##.....##.##.",
        "#.###.#..##.#####...#",
        "#.###.#.####..######.",
        "#.###.#.#.#.#.##.....",
        "#.....#...#..#.#..#.#",
        "#######.#....#..#....",
    };
    // The same input, level, version and mask as the "A" case in the hash table, so a hash
    // mismatch there can be traced here module by module.
    const QrCode code = EncodeQrCodeAs("A", QrLevel::Medium, 1, 3);
    ASSERT_EQ(code.size, 21);
    for (int y = 0; y < code.size; ++y) {
        std::string row;
        for (int x = 0; x < code.size; ++x) row += code.IsDark(x, y) ? '#' : '.';
        EXPECT_EQ(row, rows[y]) << "row " << y;
    }
}

TEST(QrCode, SmallestVersionThatHoldsTheBytes)
{
    const struct {
        int version;
        QrLevel level;
        size_t capacity;
    } capacities[] = {
        {1, QrLevel::Medium, 14}, {2, QrLevel::Medium, 26}, {3, QrLevel::Medium, 42}, {4, QrLevel::Medium, 62},
        {9, QrLevel::Medium, 180}, {10, QrLevel::Medium, 213}, {40, QrLevel::Medium, 2331}, {1, QrLevel::Low, 17},
        {40, QrLevel::Low, 2953},
    };
    for (const auto& c : capacities) {
        EXPECT_EQ(QrByteCapacity(c.version, c.level), c.capacity) << c.version;
        // A text exactly at capacity stays in that version, and one more byte moves it up one; for
        // example, 14 bytes at Medium give version 1 and 15 give version 2.
        EXPECT_EQ(EncodeQrCode(std::string(c.capacity, 'x'), c.level).version, c.version);
        // Version 40 has no next version to move up to.
        if (c.version < QR_MAX_VERSION) {
            EXPECT_EQ(EncodeQrCode(std::string(c.capacity + 1, 'x'), c.level).version, c.version + 1);
        }
    }
    // One byte past Medium's version 40 capacity of 2331, so no version holds it and the encoder
    // reports version 0.
    EXPECT_EQ(EncodeQrCode(std::string(2332, 'x'), QrLevel::Medium).version, 0);
    // Masks run from 0 to 7, so mask 8 is rejected.
    EXPECT_EQ(EncodeQrCodeAs("x", QrLevel::Medium, 1, 8).version, 0);
    // With the version forced, 15 bytes over version 1's 14 are rejected rather than moved up to
    // version 2.
    EXPECT_EQ(EncodeQrCodeAs(std::string(15, 'x'), QrLevel::Medium, 1, 0).version, 0);
    // Versions outside 1 to 40 have no capacity.
    EXPECT_EQ(QrByteCapacity(0, QrLevel::Medium), 0u);
    EXPECT_EQ(QrByteCapacity(41, QrLevel::Medium), 0u);
    // The longest address the window shows fits version 3.
    EXPECT_EQ(EncodeQrCode("http://255.255.255.255:8080/", QrLevel::Medium).version, 3);
}

TEST(QrCode, MaskOfTheLowestPenalty)
{
    for (const std::string& data : {std::string(ADDRESS), std::string("A"), DataOf(200, 6)}) {
        const QrCode chosen = EncodeQrCode(data, QrLevel::Medium);
        for (int mask = 0; mask < QR_MASK_COUNT; ++mask) {
            const int penalty = QrPenalty(EncodeQrCodeAs(data, QrLevel::Medium, chosen.version, mask));
            // A lower mask must be strictly worse and a higher one may tie, so among equal
            // penalties the encoder must keep the lowest mask number.
            if (mask < chosen.mask) EXPECT_GT(penalty, QrPenalty(chosen)) << mask;
            if (mask > chosen.mask) EXPECT_GE(penalty, QrPenalty(chosen)) << mask;
        }
    }
}

}  // namespace
