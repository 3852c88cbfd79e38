#pragma once
// Sizes as the request window shows them. No platform include.
#include <cstdint>
#include <string>

// "512 字节" below 1 KB; above, three significant digits in the largest unit
// that keeps the figure at 1 or more (1 KB = 1024 bytes): "1.50 KB",
// "12.3 MB", "512 GB".
std::string FormatByteSize(uint64_t bytes);

// The line above the offered names: how many files, and all their bytes.
std::string FormatOfferTotal(size_t fileCount, uint64_t totalBytes);
