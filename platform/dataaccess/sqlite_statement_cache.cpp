/*
 * Keeps prepared statements in a list ordered by last use, with a hash map from each key to its
 * list node, so lookup, promotion and eviction each touch one node. find moves a hit to the front.
 * add first drops any entry under the same key, then evicts from the back until there is room, and
 * finalises every statement it drops. columnsOf reads column metadata lazily and reads it again
 * only when SQLite's reprepare counter has moved.
 */
#include "platform/dataaccess/sqlite_statement_cache.h"

namespace zentu::dataaccess {

SqliteStatementCache::Entry* SqliteStatementCache::find(const std::string& key) {
  auto found = byKey_.find(key);
  if (found == byKey_.end()) return nullptr;
  // splice relinks the node without invalidating the iterator stored in byKey_, so the map stays
  // valid after the move.
  order_.splice(order_.begin(), order_, found->second);
  return &found->second->second;
}

SqliteStatementCache::Entry& SqliteStatementCache::add(const std::string& key, sqlite3_stmt* statement,
                                                       std::string baseTable) {
  // A second add under one key finalises the old statement first, so one key never holds two
  // statements.
  if (auto found = byKey_.find(key); found != byKey_.end()) {
    sqlite3_finalize(found->second->second.statement);
    order_.erase(found->second);
    byKey_.erase(found);
  }
  // Evicts until the list is below capacity, so it holds at most capacity entries. With capacity 0
  // the new entry is still added, and the next add evicts it.
  while (!order_.empty() && order_.size() >= capacity_) {
    sqlite3_finalize(order_.back().second.statement);
    // The map entry goes before pop_back, because `first` is the key stored in the node that
    // pop_back destroys.
    byKey_.erase(order_.back().first);
    order_.pop_back();
  }
  Entry entry;
  entry.statement = statement;
  entry.baseTable = std::move(baseTable);
  order_.emplace_front(key, std::move(entry));
  byKey_.emplace(key, order_.begin());
  return order_.front().second;
}

void SqliteStatementCache::clear() {
  for (auto& [key, entry] : order_) sqlite3_finalize(entry.statement);
  order_.clear();
  byKey_.clear();
}

const std::vector<Column>& SqliteStatementCache::columnsOf(Entry& entry) {
  // The reprepare count starts at 0 and columnsReadAt at -1, so the first call always reads the
  // columns.
  const int prepared = sqlite3_stmt_status(entry.statement, SQLITE_STMTSTATUS_REPREPARE, 0);
  if (prepared == entry.columnsReadAt) return entry.columns;
  sqlite3_stmt* st = entry.statement;
  const int count = sqlite3_column_count(st);
  entry.columns.assign(static_cast<size_t>(count), Column{});
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(st, i);
    const char* decl = sqlite3_column_decltype(st, i);
    // A null name becomes an empty name. A column with no declared type, such as an expression,
    // becomes Untyped.
    entry.columns[static_cast<size_t>(i)] = {name ? name : "", decl ? columnTypeFromDeclaration(decl) : ColumnType::Untyped};
  }
  entry.columnsReadAt = prepared;
  return entry.columns;
}

}  // namespace zentu::dataaccess
