/*
 * Maps a column's declared type to a ColumnType by normalising the declaration and then testing
 * keywords in a fixed order. Builds Date values from date text through the Jet date parser,
 * keeping both canonical text and a day number.
 */
#include "platform/dataaccess/value.h"

#include <cctype>

#include "platform/dataaccess/jet_datetime.h"

namespace zentu::dataaccess {

ColumnType columnTypeFromDeclaration(std::string_view declared) {
  std::string d;
  for (char c : declared) {
    if (c == '(') break;
    d.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  while (!d.empty() && d.back() == ' ') d.pop_back();
  while (!d.empty() && d.front() == ' ') d.erase(d.begin());
  if (d.empty()) return ColumnType::Untyped;
  // Exact names are tested before the "INT" substring search because several of them contain
  // "INT". For example, " bigint(20) " is cut at '(', upper-cased and trimmed to "BIGINT", so it
  // yields BigInt.
  for (const char* w : {"SMALLINT", "SHORT", "TINYINT", "BYTE", "BIT", "YESNO", "BOOLEAN", "INT2"})
    if (d == w) return ColumnType::SmallInt;
  if (d == "BIGINT" || d == "INT8") return ColumnType::BigInt;
  if (d == "DATETIME" || d == "DATE" || d == "TIMESTAMP") return ColumnType::DateTime;
  if (d.find("INT") != std::string::npos || d == "LONG" || d == "COUNTER" || d == "AUTOINCREMENT")
    return ColumnType::Integer;
  if (d.find("CHAR") != std::string::npos || d.find("TEXT") != std::string::npos ||
      d.find("CLOB") != std::string::npos || d == "MEMO" || d == "STRING")
    return ColumnType::Text;
  if (d.find("BLOB") != std::string::npos || d == "BINARY" || d == "VARBINARY") return ColumnType::Blob;
  // Anything unmatched, such as "DOUBLE" or "NUMERIC", falls through to Real.
  return ColumnType::Real;
}

Value Value::ofDateText(std::string_view text) {
  auto parsed = parseJetDateTime(text);
  if (!parsed) return ofText(std::string(text));
  Value v;
  v.kind = Date;
  v.text = formatCanonical(*parsed);
  v.real = toDayNumber(*parsed);
  return v;
}

}  // namespace zentu::dataaccess
