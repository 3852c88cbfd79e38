#pragma once
// Sizes as the receiving windows show them. No platform include.
#include <cstddef>
#include <cstdint>
#include <string>

// A sum of byte counts that cannot overflow: the peer announces each file's
// size as 64 bits, so two sizes of 2^63 already pass what 64 bits hold.
struct ByteTotal {
    uint64_t low = 0;
    uint64_t carries = 0;  // how often `low` went past 2^64
};

void AddBytes(ByteTotal& total, uint64_t bytes);

// The total, or UINT64_MAX where it passes what 64 bits hold.
uint64_t SaturatedBytes(const ByteTotal& total);

// The total as a number (exact up to 2^53, three significant digits beyond).
double ByteTotalValue(const ByteTotal& total);

// "512 字节" below 1 KB; above, three significant digits in the largest unit
// that keeps the figure at 1 or more (1 KB = 1024 bytes): "1.50 KB",
// "12.3 MB", "512 GB"; beyond the largest unit its figure grows ("2048 EB").
std::string FormatByteSize(uint64_t bytes);
std::string FormatByteTotal(const ByteTotal& total);

// The line above the offered names: how many files, and all their bytes.
std::string FormatOfferTotal(size_t fileCount, const ByteTotal& totalBytes);

// How far a batch got: "12.3 MB / 1.00 GB" (bytes moved of the batch's
// total). An outgoing batch's total is its files' sizes here, which 64 bits hold.
std::string FormatBytesOfTotal(uint64_t bytes, const ByteTotal& total);
std::string FormatBytesOfTotal(uint64_t bytes, uint64_t total);
