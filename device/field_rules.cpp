/*
 * Carries out the field rules declared in the header, each one working on a pointer to the field's
 * first byte inside a caller's image. Numeric rules cut values to the field width before handing
 * them to the protocol byte helpers. Text rules convert between UTF-8 and GBK and pad with zeros.
 * Date rules parse user-typed text with the private helpers below and use a caller's fallback date
 * when parsing fails. No rule keeps state between calls; only localToday reads the clock.
 */
#include "device/field_rules.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <vector>

#include "platform/common/codepage.h"
#include "platform/common/strprintf.h"
#include "platform/common/textnum.h"
#include "protocol/bytes.h"

namespace zentu::device {

using protocol::getU16;
using protocol::getU32;
using protocol::putU16;
using protocol::putU32;

// The byte is unsigned, so the short always holds 0..255 and never a negative value.
int16_t readByteField(const uint8_t* field) { return field[0]; }

// The mask keeps the low byte: 300 stores 44 and -1 stores 255.
void writeByteField(uint8_t* field, long value) { field[0] = static_cast<uint8_t>(value & 0xFF); }

int32_t readU16Field(const uint8_t* field) { return getU16(field); }

// Masking to 16 bits first means 65537 stores 00 01 and -2 stores FF FE.
void writeU16Field(uint8_t* field, long value) { putU16(field, static_cast<uint16_t>(value & 0xFFFF)); }

double readU32Field(const uint8_t* field) { return static_cast<double>(getU32(field)); }

void writeU32Field(uint8_t* field, double value) {
  // fmod keeps the exact low 32 bits of the truncated integer for every finite
  // double, including those beyond the 64-bit range where a cast is undefined.
  uint32_t stored = 0;
  if (std::isfinite(value)) {
    // Worked values: 4294967301.7 truncates to 4294967301 and fmod leaves 5; -3.9 truncates to -3
    // and fmod gives -3.
    double low = std::fmod(std::trunc(value), 4294967296.0);
    // fmod keeps the sign of its dividend, so a negative remainder lies in (-2^32, 0) and one
    // addition brings it into range: -3 becomes 4294967293.
    if (low < 0) low += 4294967296.0;
    stored = static_cast<uint32_t>(low);
  }
  putU32(field, stored);
}

std::string readIpv4Field(const uint8_t* field) {
  return strprintf("%d.%d.%d.%d", field[0], field[1], field[2], field[3]);
}

void writeIpv4Field(uint8_t* field, std::string_view text) {
  // The field is cleared first, so an empty text, or a text with fewer than four parts, leaves
  // zeros in the bytes nothing writes.
  field[0] = field[1] = field[2] = field[3] = 0;
  if (text.empty()) return;
  std::vector<std::string_view> parts;
  for (;;) {
    size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    // When the fourth part is taken, anything after its dot is dropped.
    if (dot == std::string_view::npos || parts.size() == 4) break;
    text.remove_prefix(dot + 1);
  }
  // Each part keeps only the low 8 bits of its parsed number.
  auto byteOf = [](std::string_view part) { return static_cast<uint8_t>(parseSigned32(part) & 0xFF); };
  // Every part but the last fills bytes from index 0, so "10.1.2" gives 0A 01 00 02.
  for (size_t i = 0; i + 1 < parts.size(); ++i) field[i] = byteOf(parts[i]);
  field[3] = byteOf(parts.back());
}

std::string readTextField(const uint8_t* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return gbkToUtf8(std::string_view(reinterpret_cast<const char*>(field), n));
}

void writeTextField(uint8_t* field, size_t width, std::string_view utf8) {
  // The whole width is cleared so that a shorter new text does not leave the tail of an older one
  // behind.
  for (size_t i = 0; i < width; ++i) field[i] = 0;
  if (utf8.empty()) return;
  // The first `width` characters are all that can fit, and they lie within
  // 4 * width bytes of UTF-8; converting only those keeps huge texts cheap.
  std::string gbk = cutGbk(utf8ToGbk(utf8.substr(0, 4 * width)), width);
  // A zero inside the text would end it on reading; keep only what reads back.
  size_t n = gbk.find('\0');
  if (n == std::string::npos) n = gbk.size();
  for (size_t i = 0; i < n; ++i) field[i] = static_cast<uint8_t>(gbk[i]);
}

CivilDate localToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX reentrant form. tm_year counts from 1900 and tm_mon from 0, which is
  // why the fields are adjusted.
  localtime_r(&now, &local);
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

namespace {

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12. parseDateText checks the month range before it calls this function.
  return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Reads 1..maxDigits decimal digits; returns the count read (0 when none).
size_t readDigits(std::string_view text, size_t pos, size_t maxDigits, int& value) {
  // maxDigits limits the value, so at most 4 digits give at most 9999, with no overflow.
  size_t n = 0;
  value = 0;
  while (pos + n < text.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos + n]))) {
    value = value * 10 + (text[pos + n] - '0');
    ++n;
  }
  return n;
}

// A time of day after the date: H:MM or H:MM:SS, in range.
bool isTimeOfDay(std::string_view text) {
  int parts[3] = {0, 0, 0};
  size_t pos = 0;
  int count = 0;
  // "8:07" gives two groups and passes; "8:" fails because no digit follows the colon;
  // "8:07:09:01" fails because text remains after three groups. A missing seconds group stays 0.
  while (count < 3) {
    size_t n = readDigits(text, pos, 2, parts[count]);
    if (n == 0) return false;
    pos += n;
    ++count;
    if (pos == text.size()) break;
    if (text[pos] != ':') return false;
    ++pos;
  }
  return pos == text.size() && count >= 2 && parts[0] < 24 && parts[1] < 60 && parts[2] < 60;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

bool parseDateText(std::string_view text, CivilDate& out) {
  text = trimBlanks(text);
  int year = 0, month = 0, day = 0;
  size_t pos = 0;
  size_t yearDigits = readDigits(text, pos, 4, year);
  // A 3-digit year is refused here. With "20261-..." four digits are read, and then '1' fails the
  // separator check.
  if (yearDigits != 2 && yearDigits != 4) return false;
  pos += yearDigits;
  if (pos >= text.size() || (text[pos] != '-' && text[pos] != '/')) return false;
  // The first separator is kept so the second must match it; "2026-03/05" is refused.
  char separator = text[pos++];
  size_t n = readDigits(text, pos, 2, month);
  if (n == 0) return false;
  pos += n;
  if (pos >= text.size() || text[pos] != separator) return false;
  ++pos;
  n = readDigits(text, pos, 2, day);
  if (n == 0) return false;
  pos += n;
  if (pos < text.size()) {
    // "2026-03-05x" is refused. "2026-03-05 8:07" is accepted, but the time is only checked and
    // then discarded.
    if (!std::isspace(static_cast<unsigned char>(text[pos]))) return false;
    if (!isTimeOfDay(trimBlanks(text.substr(pos)))) return false;
  }
  // "29-..." becomes 2029 and "30-..." becomes 1930.
  if (yearDigits == 2) year += year < 30 ? 2000 : 1900;
  if (year < 100 && yearDigits == 4) return false;  // "0026-..." is no real year
  // "2025-02-29" is refused and "2024-02-29" is accepted. The month check runs first, so
  // daysInMonth never sees a month outside 1..12.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
  out = CivilDate{year, month, day};
  return true;
}

// The bytes print as stored: 26, 3, 5 gives "26-03-05", and a byte above 99 prints with three
// digits.
std::string readDateField(const uint8_t* field) { return strprintf("%02d-%02d-%02d", field[0], field[1], field[2]); }

uint8_t yearWithinCentury(int fullYear) {
  // The year printed with "%d" keeps its last two characters.
  std::string printed = strprintf("%d", fullYear);
  // 2105 prints "2105" and keeps "05", giving 5; 7 prints "7" and stays whole, giving 7.
  std::string_view lastTwo = printed.size() > 2 ? std::string_view(printed).substr(printed.size() - 2) : printed;
  return static_cast<uint8_t>(parseSigned32(lastTwo) & 0xFF);
}

void writeDateField(uint8_t* field, std::string_view text, const CivilDate& fallback) {
  CivilDate date{};
  // A failed parse takes the whole fallback date, never a mix of parsed and fallback fields.
  if (!parseDateText(text, date)) date = fallback;
  field[0] = yearWithinCentury(date.year);
  field[1] = static_cast<uint8_t>(date.month);
  field[2] = static_cast<uint8_t>(date.day);
}

std::string readTimeHexField(const uint8_t* field) {
  std::string out;
  out.reserve(kTimeTableBytes * 2);
  // Each byte gives exactly two upper-case digits, so 0x0A becomes "0A".
  for (size_t i = 0; i < kTimeTableBytes; ++i) out += strprintf("%02X", field[i]);
  return out;
}

void writeTimeHexField(uint8_t* field, std::string_view text) { hexPairsToBytes(text, field, kTimeTableBytes); }

void writeYearField(uint8_t* field, long value) {
  // The padding makes the cut independent of the value's length: 12345 prints "12345" and stores
  // 34, and -5 prints "-005" and stores 5.
  std::string printed = strprintf("%04ld", value);
  // Characters 3 and 4 of the printed value; a shorter text (never for
  // "%04ld") would give what there is.
  std::string_view digits = std::string_view(printed).substr(2, 2);
  field[0] = static_cast<uint8_t>(parseSigned32(digits) & 0xFF);
}

}  // namespace zentu::device
