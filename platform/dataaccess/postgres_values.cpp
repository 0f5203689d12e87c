/*
 * Maps the server's built-in type numbers to the service's column types and turns text-format
 * field values into Values, then back into parameter text. columnTypeOf and valueOf switch on the
 * same numbers, so a column's reported type matches the kind of its values; any unlisted type
 * reads as text.
 */
#include "platform/dataaccess/postgres_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/common/textnum.h"

namespace zentu::dataaccess::postgres {
namespace {

// Type numbers of the server's built-in types (they never change).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kMoney = 790, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

// from_chars leaves v untouched on failure, so text that does not start with an integer, or
// overflows int64, reads as 0.
int64_t integerOf(std::string_view text) {
  int64_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// The server spells special floats as NaN, Infinity and -Infinity; any other text takes its
// leading decimal, or 0 when there is none.
double realOf(std::string_view text) {
  if (text == "NaN") return std::nan("");
  if (text == "Infinity") return HUGE_VAL;
  if (text == "-Infinity") return -HUGE_VAL;
  return parseLeadingDecimal(text).value_or(0);
}

}  // namespace

ColumnType columnTypeOf(Oid type) {
  switch (type) {
    case kBool:
    case kInt2: return ColumnType::SmallInt;
    case kInt4:
    case kOid: return ColumnType::Integer;
    case kInt8: return ColumnType::BigInt;
    case kFloat4:
    case kFloat8:
    case kNumeric:
    case kMoney: return ColumnType::Real;
    case kDate:
    case kTimestamp:
    case kTimestampTz: return ColumnType::DateTime;
    default: return ColumnType::Text;
  }
}

Value valueOf(Oid type, std::string_view text) {
  switch (type) {
    case kBool: return Value::ofInteger(text == "t" ? -1 : 0, Value::Int16);  // the dialect's true is -1
    case kInt2: return Value::ofInteger(integerOf(text), Value::Int16);
    case kInt4: return Value::ofInteger(integerOf(text), Value::Int32);
    case kOid: return Value::ofInteger(integerOf(text), Value::Int64);
    case kInt8: return Value::ofInteger(integerOf(text), Value::Int64);
    case kFloat4:
    case kFloat8:
    case kNumeric: return Value::ofReal(realOf(text));
    case kDate:
    case kTimestamp:
    case kTimestampTz: {
      // ISO output: "2026-03-05 08:07:09[.123456][+08]"; the zone of a time
      // with zone is the session's, which is the client's local zone.
      std::string local(text.substr(0, 19));
      // The first 19 characters keep date and time to the second and drop any fraction and zone
      // offset; a date column's 10 characters stay whole.
      return Value::ofDateText(local);
    }
    default: return Value::ofText(std::string(text));
  }
}

std::string parameterText(const Value& value) {
  switch (value.kind) {
    case Value::Int16:
    case Value::Int32:
    case Value::Int64: return std::to_string(value.integer);
    // Seventeen significant digits are enough to read a double back as the same value.
    case Value::Double: return formatGeneral(value.real, 17);
    default: return value.text;
  }
}

}  // namespace zentu::dataaccess::postgres
