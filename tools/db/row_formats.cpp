/*
 * Turns result rows into text for scripts. formatCsv writes a header line and one line per row,
 * quoting a field only when it holds a comma, a quote or a line break. formatJson writes one
 * object per row and uses each Cell's kind to choose null, a bare number or a string built by
 * jsonString.
 */
#include "tools/db/row_formats.h"

#include "platform/common/json_text.h"

#include <cstdio>

namespace zentu::tools {

namespace {

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  // Example: a,"b becomes "a,""b".
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

void appendCsvLine(std::string& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += csvField(fields[i]);
  }
  out += '\n';
}

}  // namespace

std::string formatCsv(const std::vector<std::string>& header, const std::vector<Row>& rows) {
  std::string out;
  appendCsvLine(out, header);
  for (const Row& row : rows) {
    std::vector<std::string> fields;
    for (const Cell& cell : row) fields.push_back(cell.kind == Cell::Null ? std::string() : cell.text);
    appendCsvLine(out, fields);
  }
  return out;
}

std::string jsonString(const std::string& text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

std::string formatJson(const std::vector<std::string>& header, const std::vector<Row>& rows) {
  if (rows.empty()) return "[]\n";
  std::string out = "[\n";
  for (size_t r = 0; r < rows.size(); ++r) {
    out += "  {";
    // A row shorter or longer than the header is cut to the shorter of the two.
    for (size_t i = 0; i < header.size() && i < rows[r].size(); ++i) {
      const Cell& cell = rows[r][i];
      if (i) out += ", ";
      out += jsonString(header[i]) + ": ";
      out += cell.kind == Cell::Null ? "null" : cell.kind == Cell::Number ? cell.text : jsonString(cell.text);
    }
    out += r + 1 < rows.size() ? "},\n" : "}\n";
  }
  return out + "]\n";
}

}  // namespace zentu::tools
