/*
 * Converts a column value to each output type the recordset offers. The integer readings share
 * low32, which keeps the low 32 bits of integers and rounds reals, dates and the leading number of
 * a text half to even; readInt narrows that further to 16 bits. readText and readDateTime decode a
 * date from its text with the Jet date parser, and readText hands the broken-down fields to
 * strftime.
 */
#include "db/field_conversion.h"

#include <cmath>
#include <ctime>

#include "platform/common/textnum.h"
#include "platform/dataaccess/jet_datetime.h"

namespace zentu::db {
namespace {

using oledb2::FieldVariant;

bool isInteger(const FieldVariant& v) {
  return v.kind == FieldVariant::Int16 || v.kind == FieldVariant::Int32 || v.kind == FieldVariant::Int64;
}

// The number a text starts with (0 when it starts with none).
double leadingNumber(const std::string& text) { return parseLeadingDecimal(text).value_or(0); }

// Half-to-even rounding to a whole number kept modulo 2^32, so an unsigned
// 32-bit value held as a real reads back unchanged.
uint32_t low32OfRounded(double d) {
  if (!std::isfinite(d)) return 0;
  double r = std::nearbyint(d);
  // nearbyint follows the current rounding mode, so exact halves are settled by hand: 2.5 gives 2,
  // 3.5 gives 4, and -2.5 (floor -3, odd) gives -2.
  if (std::fabs(d - std::trunc(d)) == 0.5) r = std::fmod(std::floor(d), 2.0) == 0.0 ? std::floor(d) : std::floor(d) + 1;
  // Values outside the int64 range cannot be converted and read as 0.
  if (std::fabs(r) >= 9.2e18) return 0;
  // Going through int64 keeps the two's complement low bits of negatives: -1 gives 0xFFFFFFFF.
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(r)));
}

uint32_t low32(const FieldVariant& v) {
  switch (v.kind) {
    case FieldVariant::Int16:
    case FieldVariant::Int32:
    case FieldVariant::Int64: return static_cast<uint32_t>(static_cast<uint64_t>(v.integer));
    case FieldVariant::Double:
    case FieldVariant::Date: return low32OfRounded(v.real);
    // Text such as "12abc" reads as 12; text with no leading number reads as 0.
    case FieldVariant::Text: return low32OfRounded(leadingNumber(v.text));
    default: return 0;
  }
}

}  // namespace

int32_t readLong(const FieldVariant& v) { return static_cast<int32_t>(low32(v)); }

uint32_t readUnsignedLong(const FieldVariant& v) { return low32(v); }

int readInt(const FieldVariant& v) {
  if (v.kind == FieldVariant::Int16 || v.kind == FieldVariant::Int32) return static_cast<int>(v.integer);
  if (v.kind == FieldVariant::Int64) return static_cast<int32_t>(low32(v));
  // Reals, dates and text are cut to 16 bits and sign-extended: 70000 gives 4464, 40000 gives
  // -25536.
  return static_cast<int16_t>(static_cast<uint16_t>(low32(v)));
}

double readDouble(const FieldVariant& v) {
  if (isInteger(v)) return static_cast<double>(v.integer);
  if (v.kind == FieldVariant::Double || v.kind == FieldVariant::Date) return v.real;
  if (v.kind == FieldVariant::Text) return leadingNumber(v.text);
  return 0;
}

std::string readText(const FieldVariant& v, const char* dateFormat) {
  switch (v.kind) {
    case FieldVariant::Text: return v.text;
    case FieldVariant::Int16:
    case FieldVariant::Int32:
    case FieldVariant::Int64: return std::to_string(v.integer);
    case FieldVariant::Double: return formatGeneral(v.real, 15);
    case FieldVariant::Date: {
      auto d = dataaccess::parseJetDateTime(v.text);
      // A date whose text does not parse is returned as stored.
      if (!d) return v.text;
      std::tm tm{};
      tm.tm_year = d->year - 1900, tm.tm_mon = d->month - 1, tm.tm_mday = d->day;
      tm.tm_hour = d->hour, tm.tm_min = d->minute, tm.tm_sec = d->second;
      // Day 0 (1899-12-30) was a Saturday.
      int64_t day = static_cast<int64_t>(std::floor(dataaccess::toSerialSeconds(*d) / 86400.0));
      // Adding 6 maps day 0 to Saturday; the outer modulo keeps earlier days in range: day -1
      // gives 5, Friday.
      tm.tm_wday = static_cast<int>(((day + 6) % 7 + 7) % 7);
      dataaccess::JetDateTime jan1{d->year, 1, 1, 0, 0, 0};
      // The day difference from January 1 of the same year, so January 1 itself is day 0.
      tm.tm_yday = static_cast<int>(*dataaccess::jetDateDiff("d", jan1, *d));
      tm.tm_isdst = -1;
      char buffer[256];
      // strftime returns 0 when the result does not fit in 256 bytes, which yields an empty
      // string.
      size_t n = std::strftime(buffer, sizeof buffer, dateFormat ? dateFormat : "%Y-%m-%d %H:%M:%S", &tm);
      return std::string(buffer, n);
    }
    default: return "";
  }
}

bool readDateTime(const FieldVariant& v, oledb2::DateTimeValue& out) {
  // Empty and NULL reset out to the default value and count as a successful read.
  if (v.kind == FieldVariant::Empty || v.kind == FieldVariant::Null) {
    out = oledb2::DateTimeValue{};
    return true;
  }
  if (v.kind != FieldVariant::Date) return false;
  auto d = dataaccess::parseJetDateTime(v.text);
  if (!d) return false;
  out.status = oledb2::DateTimeValue::Valid;
  out.year = d->year, out.month = d->month, out.day = d->day;
  out.hour = d->hour, out.minute = d->minute, out.second = d->second;
  return true;
}

}  // namespace zentu::db
