#pragma once
// PCBOARD.SYS, a binary record of 128 bytes in one of two layouts.
#include <array>
#include <cstdint>

// A single-precision real in Microsoft Binary Format: a 23-bit fraction in
// bytes 0 to 2 (low first), the sign in the top bit of byte 2, and the
// exponent, biased by 129, in byte 3.
using MbfSingle = std::array<uint8_t, 4>;

// The exact value, truncated toward zero to a whole number.
double mbfToReal(const MbfSingle& value);

// Minutes left from the record's three time values: (t2 - (t3 - t1)) / 60,
// rounded, kept within 0 to 255.
uint8_t pcb12MinutesLeft(const MbfSingle& t1, const MbfSingle& t2, const MbfSingle& t3);
