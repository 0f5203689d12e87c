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
  // Runs a script of statements in the engine's own dialect as it stands (no
  // translation), such as a schema; inside the open transaction when there is
  // one, so that it goes with that transaction's other statements. Throws Error.
  virtual void runScript(std::string_view script) = 0;
  // How long a statement waits for another connection's lock; 0 keeps the default.
  virtual void setLockTimeout(int seconds) = 0;

  // Transactions: the statements between begin and commit take effect together;
  // after rollback, or when the connection or its process ends first, none of
  // them does. A transaction is meant to write: begin takes the database's
  // write lock at once (waiting for other writers like a statement does), so
  // its reads and writes see one state of the database. Not nested: begin
  // inside a transaction, and commit or rollback outside one, throw Error.
  // A commit that fails leaves the transaction open; roll it back.
  virtual void beginTransaction() = 0;
  virtual void commitTransaction() = 0;
  virtual void rollbackTransaction() = 0;
  virtual bool inTransaction() const = 0;

  // A named lock on the database, one holder at a time across every connection
  // and process using the database: an engine takes one for its kind of run, so
  // two processes never run the same engine over the same data. True when this
  // connection now holds it (or already did), false when another holds it. It is
  // released by releaseRunLock, when the connection closes, and when its
  // process ends, however it ends. Not inside a transaction. Throws Error when
  // the database cannot keep the lock (for example a read-only connection).
  virtual bool tryAcquireRunLock(std::string_view name) = 0;
  // Releases a lock this connection holds; nothing when it holds none.
  virtual void releaseRunLock(std::string_view name) = 0;
};

// Opens the database a connection string names. A missing file is an error,
// never a new empty database; a server that cannot be reached or refuses the
// login is an error naming the server. Throws Error.
std::unique_ptr<Connection> openConnection(std::string_view connectionString, int timeoutSeconds = 0);

// Creates a new database file (it must not exist) and runs a script of
// statements in the engine's own dialect in it. Throws Error.
void createDatabaseFile(const std::string& path, std::string_view script);

// Runs a script of statements in the server's own dialect (no translation) in
// one transaction on an existing PostgreSQL database: all of it or none of it.
// Throws Error.
void runServerScript(std::string_view connectionString, std::string_view script);

// The value as its column stores it: a date column holds the canonical date
// text, whatever form the value came in (text in any form the dialect reads, a
// day number). Throws Error (kConversionFailed) for text that is no date.
Value fitToColumn(const Value& value, ColumnType column);

}  // namespace zentu::dataaccess
