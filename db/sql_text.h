// The one way a text goes between single quotes in a SQL statement: its quotes
// are doubled, so a name such as O'Brien is stored intact and never changes the
// statement's meaning.
#pragma once
#include <string>
#include <string_view>

namespace zentu::db {

inline std::string sqlText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out;
}

}  // namespace zentu::db
