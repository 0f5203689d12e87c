/*
 * Implements a cursor and paging over rows held fully in memory. position_ indexes rows_, and any
 * position at or past the row count is end of file. moveNext, moveLast and field throw the
 * cursor's codes rather than move or read outside the rows. Paging only turns a page number into a
 * row position, so pageCount and setAbsolutePage rely on setPageSize keeping pageSize_ at least 1.
 */
#include "platform/dataaccess/result_set.h"

#include <strings.h>

#include "platform/dataaccess/error.h"

namespace zentu::dataaccess {
namespace {
const char* kSource = "zentu.dataaccess.ResultSet";
}

ResultSet::ResultSet(std::vector<Column> columns, std::vector<std::vector<Value>> rows, std::string baseTable)
    : columns_(std::move(columns)), rows_(std::move(rows)), baseTable_(std::move(baseTable)) {}

// Lengths are compared first, so strncasecmp over name.size() bytes matches only whole names. The
// first match wins.
int ResultSet::findColumn(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name.size() == name.size() &&
        strncasecmp(columns_[i].name.data(), name.data(), name.size()) == 0)
      return static_cast<int>(i);
  return -1;
}

// On an empty set this leaves position 0, which is already end of file.
void ResultSet::moveFirst() { position_ = 0; }

void ResultSet::moveNext() {
  if (isEOF()) throw Error(codes::kNoCurrentRow, kSource, "Cannot move past the last row: the cursor is at end of file.");
  ++position_;
}

void ResultSet::moveLast() {
  if (rows_.empty()) throw Error(codes::kNoCurrentRow, kSource, "Cannot move to the last row of an empty result set.");
  position_ = rows_.size() - 1;
}

const Value& ResultSet::field(size_t column) const {
  if (column >= columns_.size())
    throw Error(codes::kItemNotFound, kSource, "Column position " + std::to_string(column) + " is not in the result set.");
  if (isEOF()) throw Error(codes::kNoCurrentRow, kSource, "No current row: the cursor is at end of file.");
  return rows_[position_][column];
}

void ResultSet::setPageSize(long rows) {
  if (rows < 1) throw Error(codes::kArgumentOutOfRange, kSource, "Page size must be at least 1.");
  pageSize_ = rows;
}

long ResultSet::pageCount() const {
  // This is ceiling division: 25 rows at 10 a page gives (25 + 9) / 10 = 3. An empty set has 0
  // pages, so setAbsolutePage rejects every page.
  return static_cast<long>((rows_.size() + static_cast<size_t>(pageSize_) - 1) / static_cast<size_t>(pageSize_));
}

void ResultSet::setAbsolutePage(long page) {
  if (page < 1 || page > pageCount())
    throw Error(codes::kArgumentOutOfRange, kSource,
                "Page " + std::to_string(page) + " is outside 1 to " + std::to_string(pageCount()) + ".");
  // Page 3 at 10 rows a page puts the cursor on row index 20. The last page may hold fewer rows.
  position_ = static_cast<size_t>(page - 1) * static_cast<size_t>(pageSize_);
}

}  // namespace zentu::dataaccess
