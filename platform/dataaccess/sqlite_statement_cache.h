// Prepared statements of one SQLite connection kept for reuse, keyed by the
// text they were prepared from. Past its capacity the statement used least
// recently is finalised. Statements are handed out reset; whoever steps one
// resets it again (StatementInUse) so that no statement holds a read snapshot
// between uses.
#pragma once
#include <sqlite3.h>

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dataaccess/result_set.h"

namespace zentu::dataaccess {

class SqliteStatementCache {
 public:
  struct Entry {
    sqlite3_stmt* statement = nullptr;
    std::string baseTable;  // of a selection, for its result sets
    // The result columns, read again when SQLite has prepared the statement
    // anew (after a change of the schema).
    std::vector<Column> columns;
    int columnsReadAt = -1;  // SQLITE_STMTSTATUS_REPREPARE when they were read
  };

  explicit SqliteStatementCache(size_t capacity) : capacity_(capacity) {}
  ~SqliteStatementCache() { clear(); }
  SqliteStatementCache(const SqliteStatementCache&) = delete;
  SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;

  // The entry kept under key, now the most recently used; nullptr when none.
  Entry* find(const std::string& key);
  // Keeps a prepared statement (the cache finalises it) under key.
  Entry& add(const std::string& key, sqlite3_stmt* statement, std::string baseTable);
  void clear();

  // The result columns of a statement that has been stepped at least once.
  static const std::vector<Column>& columnsOf(Entry& entry);

 private:
  using Order = std::list<std::pair<std::string, Entry>>;
  size_t capacity_;
  Order order_;  // most recently used first
  std::unordered_map<std::string, Order::iterator> byKey_;
};

// Resets a statement when the step that uses it ends, however it ends, and
// lets go of the values bound to it.
class StatementInUse {
 public:
  explicit StatementInUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementInUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementInUse(const StatementInUse&) = delete;
  StatementInUse& operator=(const StatementInUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

}  // namespace zentu::dataaccess
