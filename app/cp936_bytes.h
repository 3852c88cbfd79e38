#pragma once
// The byte classes of code page 936 (GBK), which GB 18030 extends: a lead
// byte 0x81-0xFE followed by a trail byte 0x40-0x7E or 0x80-0xFE makes one
// two-byte character; GB 18030's four-byte forms use the lead byte range for
// their first and third bytes. No platform include.

inline bool IsCp936LeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
inline bool IsCp936TrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }
