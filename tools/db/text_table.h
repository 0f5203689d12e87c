// Plain text tables for a terminal: a header row, a rule, then the rows, each
// column as wide as its widest cell. Widths count East Asian wide characters
// as two columns so Chinese names line up.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zentu::tools {

// Terminal columns a UTF-8 text takes.
size_t displayWidth(std::string_view utf8);

std::string formatTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);

}  // namespace zentu::tools
