// Decimal and hexadecimal text conversions shared by the device objects, the
// synchronisation engine and the simulator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// The decimal number at the start of text after blanks: an optional sign, then
// digits with an optional fraction and exponent. It reads the same whatever
// locale the host process has set (a library loaded into a desktop application
// must not read "1.5" as 1 under a comma locale); hexadecimal, "inf", "nan" and
// values beyond a double are no numbers. *used, when given, receives the number
// of characters read, leading blanks included.
std::optional<double> parseLeadingDecimal(std::string_view text, size_t* used = nullptr);

// printf's "%.*f" and "%.*g", always with '.' as the decimal point (decimals and
// precision up to 60).
std::string formatFixed(double value, int decimals);
std::string formatGeneral(double value, int precision);

// Converts pairs of hexadecimal digits (either case) into out[0..max), stopping
// at the first pair that is not two hex digits or at the end of the text.
// Returns the number of bytes written; bytes beyond it are left untouched.
size_t hexPairsToBytes(std::string_view text, uint8_t* out, size_t max);

}  // namespace zentu
