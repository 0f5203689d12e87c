/*
 * Lays out rows of text cells as aligned terminal columns. Each cell's width comes from decoding
 * its UTF-8 by hand, with code points in the ranges isWide lists counted as two columns.
 * formatTable sizes every column with displayWidth, then calls it again for each cell to work out
 * that cell's padding.
 */
#include "tools/db/text_table.h"

#include <algorithm>

namespace zentu::tools {
namespace {

bool isWide(uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

size_t displayWidth(std::string_view s) {
  size_t width = 0;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The sequence length comes from the lead byte alone. A stray continuation byte or an invalid
    // lead byte counts as a one-byte character of one column.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + length > s.size()) length = 1;
    // For example, 中 is E4 B8 AD: E4 gives length 3, the mask 0xFF >> 4 keeps 0x4, and two six-bit
    // steps give 0x4E2D, which counts two columns.
    uint32_t cp = length == 1 ? c : c & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    width += isWide(cp) ? 2 : 1;
    i += length;
  }
  return width;
}

std::string formatTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths(header.size());
  for (size_t c = 0; c < header.size(); ++c) widths[c] = displayWidth(header[c]);
  // Cells beyond the header's count are dropped, and short rows are padded with empty cells.
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], displayWidth(row[c]));
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (size_t c = 0; c < widths.size(); ++c) {
      const std::string& cell = c < cells.size() ? cells[c] : std::string();
      out += cell;
      // The last column gets no padding. The subtraction never underflows, because widths[c] is
      // the largest width among these same cells.
      if (c + 1 < widths.size()) out += std::string(widths[c] - displayWidth(cell) + 2, ' ');
    }
    return out + "\n";
  };
  std::string out = line(header);
  std::vector<std::string> rule;
  for (size_t w : widths) rule.push_back(std::string(w, '-'));
  out += line(rule);
  for (const auto& row : rows) out += line(row);
  return out;
}

}  // namespace zentu::tools
