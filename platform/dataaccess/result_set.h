// A static result set: every row is read when the query runs, so the row
// count, paging and moving to the last row are exact. Cursor failures raise
// Error with the cursor's own codes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataaccess/value.h"

namespace zentu::dataaccess {

struct Column {
  std::string name;
  ColumnType type = ColumnType::Untyped;
};

class ResultSet {
 public:
  ResultSet(std::vector<Column> columns, std::vector<std::vector<Value>> rows, std::string baseTable);

  const std::vector<Column>& columns() const { return columns_; }
  // Position of the first column of that name (case-insensitive), or -1.
  int findColumn(std::string_view name) const;
  size_t rowCount() const { return rows_.size(); }
  // The one table this selection reads, empty when there is none.
  const std::string& baseTable() const { return baseTable_; }

  bool isEOF() const { return position_ >= rows_.size(); }
  void moveFirst();
  void moveNext();
  void moveLast();
  // The current row's value; kNoCurrentRow past the end, kItemNotFound for a
  // position outside the row.
  const Value& field(size_t column) const;

  // Pages of pageSize rows, numbered from 1; setting a page moves to its first row.
  void setPageSize(long rows);
  long pageSize() const { return pageSize_; }
  long pageCount() const;
  void setAbsolutePage(long page);

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<Value>> rows_;
  std::string baseTable_;
  size_t position_ = 0;
  long pageSize_ = 10;
};

}  // namespace zentu::dataaccess
