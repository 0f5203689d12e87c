// How each kind of field of a controller byte image reads and writes as an
// automation property value. Every rule works on a caller's buffer at the
// field's offset and never touches bytes outside the field's width.
//
// Numbers are cut to the field width instead of being refused: clients store
// values such as -1 or 300 and expect the low bits, and a property write never
// fails. Texts are UTF-8 here and GBK inside the image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentu::device {

// One-byte field behind a short property: 0..255 on reading, low 8 bits on writing.
int16_t readByteField(const uint8_t* field);
void writeByteField(uint8_t* field, long value);

// Two-byte big-endian field behind a long property.
int32_t readU16Field(const uint8_t* field);
void writeU16Field(uint8_t* field, long value);

// Four-byte big-endian field behind a double property. Writing truncates toward
// zero and keeps the low 32 bits of the integer (4294967296 -> 0, -1 ->
// 4294967295); NaN and infinities store 0.
double readU32Field(const uint8_t* field);
void writeU32Field(uint8_t* field, double value);

// Four-byte IPv4 field behind a string property, "a.b.c.d" on reading.
std::string readIpv4Field(const uint8_t* field);
// Parts before the last "." fill bytes from the first; the last part always
// lands in the fourth byte ("10.1" -> 0A 00 00 01, "7" -> 00 00 00 07). Only
// the first four parts count ("1.2.3.4.5" -> 01 02 03 04), so a longer text
// never writes outside the field.
void writeIpv4Field(uint8_t* field, std::string_view text);

// Zero-padded GBK text of `width` bytes behind a string property. Writing cuts
// on a whole character so the field never ends in half a character.
std::string readTextField(const uint8_t* field, size_t width);
void writeTextField(uint8_t* field, size_t width, std::string_view utf8);

// A calendar day as the date fields need it.
struct CivilDate {
  int year;   // full year, e.g. 2026
  int month;  // 1..12
  int day;    // 1..31
};

// Today's date in local time.
CivilDate localToday();

// Reads a date text the way users type it: "2026-03-05", "2026/3/5",
// "26-03-05" (years 00..29 are 20xx, 30..99 are 19xx, the usual two-digit
// window), optionally followed by a time of day. Month and day must name a real
// day. False when the text is no such date.
bool parseDateText(std::string_view text, CivilDate& out);

// Three-byte date (year within the century, month, day) behind a string
// property: "%02d-%02d-%02d" on reading. Writing stores `fallback` when the text
// is no date.
std::string readDateField(const uint8_t* field);
void writeDateField(uint8_t* field, std::string_view text, const CivilDate& fallback);

// The 48-byte time table as 96 upper-case hexadecimal digits. Writing converts
// pairs from the first and stops at the first pair that is not hexadecimal,
// leaving the remaining bytes as they were.
inline constexpr size_t kTimeTableBytes = 48;
std::string readTimeHexField(const uint8_t* field);
void writeTimeHexField(uint8_t* field, std::string_view text);

// Year byte of a date-time: the value printed with "%04d" keeps its third and
// fourth characters (2026 -> 26, 1999 -> 99, 7 -> 7). Reading gives the stored
// two-digit year.
void writeYearField(uint8_t* field, long value);

// The two-digit year byte of a full year, as the date-time objects store it.
uint8_t yearWithinCentury(int fullYear);

}  // namespace zentu::device
