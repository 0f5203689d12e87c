// Values and column types as the data-access service reports them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zentu::dataaccess {

// The type a column was declared with, read from its declaration:
//   SMALLINT, SHORT, TINYINT, BYTE, BIT, YESNO, BOOLEAN        -> SmallInt (16-bit)
//   INTEGER, INT, LONG, COUNTER, AUTOINCREMENT, MEDIUMINT      -> Integer (32-bit)
//   BIGINT                                                     -> BigInt
//   REAL, DOUBLE, FLOAT, SINGLE, NUMERIC, DECIMAL, CURRENCY... -> Real
//   DATETIME, DATE, TIMESTAMP                                  -> DateTime
//   anything with CHAR, TEXT, MEMO, CLOB                       -> Text
// Expressions carry no declaration: Untyped, typed by their stored value.
enum class ColumnType { Untyped, SmallInt, Integer, BigInt, Real, Text, DateTime, Blob };

ColumnType columnTypeFromDeclaration(std::string_view declared);

struct Value {
  enum Kind { Empty, Null, Int16, Int32, Int64, Double, Text, Date };
  Kind kind = Null;
  int64_t integer = 0;  // Int16, Int32, Int64
  double real = 0;      // Double; for Date the day number since 1899-12-30
  std::string text;     // Text; for Date the canonical "YYYY-MM-DD HH:MM:SS"

  static Value null() { return Value{}; }
  static Value ofInteger(int64_t v, Kind kind = Int64) {
    Value x;
    x.kind = kind;
    x.integer = v;
    return x;
  }
  static Value ofReal(double v) {
    Value x;
    x.kind = Double;
    x.real = v;
    return x;
  }
  static Value ofText(std::string v) {
    Value x;
    x.kind = Text;
    x.text = std::move(v);
    return x;
  }
  // A date from any text the dialect reads; Text kind when it is no date.
  static Value ofDateText(std::string_view text);
};

}  // namespace zentu::dataaccess
