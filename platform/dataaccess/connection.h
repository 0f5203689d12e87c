// A connection of the data-access service. Statements are given in the
// Jet/Access dialect; each provider translates them for its engine.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataaccess/result_set.h"
#include "platform/dataaccess/value.h"

namespace zentu::dataaccess {

class Connection {
 public:
  virtual ~Connection() = default;
  // Runs a statement that returns no rows; the number of rows it changed.
  virtual long execute(std::string_view jetSql) = 0;
  // Runs a selection and reads all of its rows.
  virtual std::unique_ptr<ResultSet> query(std::string_view jetSql) = 0;
  // Inserts one row; values are already fitted to their columns (fitToColumn).
  virtual void insertRow(const std::string& table, const std::vector<std::string>& columns,
                         const std::vector<Value>& values) = 0;
  // How long a statement waits for another connection's lock; 0 keeps the default.
  virtual void setLockTimeout(int seconds) = 0;
};

// Opens the database a connection string names. A missing file is an error,
// never a new empty database. Throws Error.
std::unique_ptr<Connection> openConnection(std::string_view connectionString, int timeoutSeconds = 0);

// Creates a new database file (it must not exist) and runs a script of
// statements in the engine's own dialect in it. Throws Error.
void createDatabaseFile(const std::string& path, std::string_view script);

// The value as its column stores it: a date column holds the canonical date
// text, whatever form the value came in (text in any form the dialect reads, a
// day number). Throws Error (kConversionFailed) for text that is no date.
Value fitToColumn(const Value& value, ColumnType column);

}  // namespace zentu::dataaccess
