// Every row of a query as one text, for tests that compare database contents.
#pragma once
#include <string>
#include <vector>

#include "db/oledb2.h"

namespace zentu::db::testing {

// Each row's columns read as text and joined by '|', in the order the query
// returns them.
inline std::vector<std::string> queryRows(oledb2::CADODatabase& database, const std::string& sql) {
  oledb2::CADORecordset rs(&database);
  rs.Open(sql);
  const int columns = rs.GetFieldCount();
  std::vector<std::string> out;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::string row;
    for (int i = 0; i < columns; ++i) {
      std::string value;
      rs.FieldValue(i, value);
      row += (i ? "|" : "") + value;
    }
    out.push_back(row);
  }
  return out;
}

}  // namespace zentu::db::testing
