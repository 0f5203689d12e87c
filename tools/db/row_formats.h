// Query results as comma-separated values and as JSON, for scripts that read
// what zentu-db prints.
#pragma once
#include <string>
#include <vector>

namespace zentu::tools {

// One cell of a result row: its text and how JSON should carry it.
struct Cell {
  enum Kind { Null, Number, Text };
  Kind kind = Null;
  std::string text;  // a Number's text is a valid JSON number
};

using Row = std::vector<Cell>;

// RFC 4180: a header line, then one line per row; a cell holding a comma, a
// quote or a line break is quoted with its quotes doubled; NULL is empty.
std::string formatCsv(const std::vector<std::string>& header, const std::vector<Row>& rows);

// An array with one object per row, keyed by column name, one row per line.
std::string formatJson(const std::vector<std::string>& header, const std::vector<Row>& rows);

// A JSON string literal of a UTF-8 text.
std::string jsonString(const std::string& text);

}  // namespace zentu::tools
