// Decimal and hexadecimal text conversions shared by the device objects, the
// synchronisation engine and the simulator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zentu {

// Leading blanks, an optional sign, then digits up to the first other character.
// No digits gives 0; a magnitude beyond 32 bits gives 4294967295; a minus sign
// negates the value in 32-bit unsigned arithmetic.
uint32_t parseUnsigned32(std::string_view text);

// The same reading as a signed 32-bit value (saturating at the int32 limits).
int32_t parseSigned32(std::string_view text);

// Leading digits of text as a decimal integer, 0 when none (atoi without the UB
// on overflow: the value saturates).
long parseLeadingLong(std::string_view text);

// Converts pairs of hexadecimal digits (either case) into out[0..max), stopping
// at the first pair that is not two hex digits or at the end of the text.
// Returns the number of bytes written; bytes beyond it are left untouched.
size_t hexPairsToBytes(std::string_view text, uint8_t* out, size_t max);

}  // namespace zentu
