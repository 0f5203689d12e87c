// The embedded provider: SQLite through its C interface.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <mutex>

#include "platform/dataaccess/connection.h"
#include "platform/dataaccess/connection_string.h"
#include "platform/dataaccess/providers.h"
#include "platform/dataaccess/error.h"
#include "platform/dataaccess/jet_datetime.h"
#include "platform/dataaccess/jet_shape.h"
#include "platform/dataaccess/jet_translator.h"
#include "platform/dataaccess/sqlite_error.h"
#include "platform/dataaccess/sqlite_functions.h"
#include "platform/dataaccess/sqlite_run_lock.h"
#include "platform/dataaccess/sqlite_statement_cache.h"

namespace zentu::dataaccess {
namespace {

const char* kSource = kSqliteSource;
// Long enough for the writes of a management application and for another
// engine's transaction of one employee or one card holder to end.
constexpr int kDefaultLockTimeoutMs = 30000;

uint32_t codeFor(int sqliteCode) { return codeForSqlite(sqliteCode); }
[[noreturn]] void raise(sqlite3* db, int rc) { raiseSqlite(db, rc); }

std::string translate(std::string_view jetSql) {
  try {
    return translateJetSql(jetSql);
  } catch (const TranslationError& e) {
    throw Error(codes::kErrorsInCommand, kSource, e.what());
  }
}

bool onlyBlanks(const char* text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n' && *text != ';') return false;
  return true;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql, const char** tail) {
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, tail);
    if (rc != SQLITE_OK) raise(db, rc);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  // Hands the statement over to a new owner.
  sqlite3_stmt* release() {
    sqlite3_stmt* stmt = stmt_;
    stmt_ = nullptr;
    return stmt;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool fitsIn(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

Value::Kind integerKind(int64_t v, ColumnType type) {
  if (type == ColumnType::SmallInt && fitsIn(v, INT16_MIN, INT16_MAX)) return Value::Int16;
  if (type != ColumnType::BigInt && fitsIn(v, INT32_MIN, INT32_MAX)) return Value::Int32;
  return Value::Int64;
}

Value readValue(sqlite3_stmt* stmt, int column, ColumnType type) {
  int storage = sqlite3_column_type(stmt, column);
  if (storage == SQLITE_NULL) return Value::null();
  const bool numericOrDate = type == ColumnType::SmallInt || type == ColumnType::Integer ||
                             type == ColumnType::BigInt || type == ColumnType::Real ||
                             type == ColumnType::DateTime;
  if (type == ColumnType::DateTime) {
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
      if (auto date = fromDayNumber(sqlite3_column_double(stmt, column)))
        return Value::ofDateText(formatCanonical(*date));
    }
  }
  switch (storage) {
    case SQLITE_INTEGER: {
      int64_t v = sqlite3_column_int64(stmt, column);
      if (type == ColumnType::Real) return Value::ofReal(static_cast<double>(v));
      return Value::ofInteger(v, integerKind(v, type));
    }
    case SQLITE_FLOAT: return Value::ofReal(sqlite3_column_double(stmt, column));
    default: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      std::string s(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
      // A zero-length text where a number or a date belongs is no value at all.
      if (s.empty() && numericOrDate) {
        Value empty;
        empty.kind = Value::Empty;
        return empty;
      }
      if (type == ColumnType::DateTime) return Value::ofDateText(s);
      return Value::ofText(std::move(s));
    }
  }
}

void bindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const Value& v) {
  int rc;
  switch (v.kind) {
    case Value::Int16:
    case Value::Int32:
    case Value::Int64: rc = sqlite3_bind_int64(stmt, index, v.integer); break;
    case Value::Double: rc = sqlite3_bind_double(stmt, index, v.real); break;
    case Value::Text:
    case Value::Date: rc = sqlite3_bind_text(stmt, index, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT); break;
    default: rc = sqlite3_bind_null(stmt, index);
  }
  if (rc != SQLITE_OK) raise(db, rc);
}

std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out + "\"";
}

// The values lifted out of a statement's shape; they outlive the step.
void bindLifted(sqlite3* db, sqlite3_stmt* stmt, const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    const Value& v = values[i];
    const int index = static_cast<int>(i) + 1;
    const int rc = v.kind == Value::Text
                       ? sqlite3_bind_text(stmt, index, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC)
                       : sqlite3_bind_int64(stmt, index, v.integer);
    if (rc != SQLITE_OK) raise(db, rc);
  }
}

// Distinct statement shapes an engine's run uses are a few dozen; a client
// that builds many more keeps the ones it uses most.
constexpr size_t kPreparedStatementsKept = 128;

// Run locks live as long as their lease unless renewed; half a minute keeps a
// dead holder's lock from standing in the way for long.
constexpr int kDefaultRunLockLeaseSeconds = 30;

class SqliteConnection : public Connection {
 public:
  SqliteConnection(sqlite3* db, std::string path, int runLockLeaseSeconds)
      : db_(db), runLocks_(db, std::move(path), runLockLeaseSeconds), statements_(kPreparedStatementsKept) {}
  ~SqliteConnection() override {
    statements_.clear();
    // An open transaction is undone before the locks go, so nobody takes a
    // lock and then meets this connection's unfinished writes.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    runLocks_.releaseAll();
    sqlite3_close_v2(db_);
  }

  // A statement whose shape has been prepared before is bound and run without
  // translating or preparing it again; any other is run as written.
  long execute(std::string_view jetSql) override {
    if (std::optional<StatementShape> shape = shapeOf(jetSql)) {
      const std::lock_guard<std::mutex> lock(statementsInUse_);
      if (SqliteStatementCache::Entry* entry = prepared(*shape)) return executePrepared(*entry, shape->values);
    }
    std::string sql = translate(jetSql);
    // The total count moves only for rows a statement itself changed; the
    // per-statement count keeps its old value across begin, commit or DDL.
    const int64_t before = sqlite3_total_changes64(db_);
    const char* next = sql.c_str();
    if (onlyBlanks(next)) throw Error(codes::kErrorsInCommand, kSource, "The statement is empty.");
    while (!onlyBlanks(next)) {
      const char* tail = nullptr;
      Statement stmt(db_, next, &tail);
      if (stmt.get() == nullptr) break;
      int rc;
      while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) raise(db_, rc);
      next = tail;
    }
    return static_cast<long>(sqlite3_total_changes64(db_) - before);
  }

  std::unique_ptr<ResultSet> query(std::string_view jetSql) override {
    if (std::optional<StatementShape> shape = shapeOf(jetSql)) {
      const std::lock_guard<std::mutex> lock(statementsInUse_);
      if (SqliteStatementCache::Entry* entry = prepared(*shape)) return queryPrepared(*entry, shape->values);
    }
    std::string sql = translate(jetSql);
    const char* tail = nullptr;
    Statement stmt(db_, sql.c_str(), &tail);
    if (stmt.get() == nullptr) throw Error(codes::kErrorsInCommand, kSource, "The statement is empty.");
    if (!onlyBlanks(tail)) throw Error(codes::kErrorsInCommand, kSource, "Characters found after end of SQL statement.");
    int count = sqlite3_column_count(stmt.get());
    std::vector<Column> columns(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(stmt.get(), i);
      const char* decl = sqlite3_column_decltype(stmt.get(), i);
      columns[static_cast<size_t>(i)] = {name ? name : "", decl ? columnTypeFromDeclaration(decl) : ColumnType::Untyped};
    }
    std::vector<std::vector<Value>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      std::vector<Value> row;
      row.reserve(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) row.push_back(readValue(stmt.get(), i, columns[static_cast<size_t>(i)].type));
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) raise(db_, rc);
    return std::make_unique<ResultSet>(std::move(columns), std::move(rows), baseTableOf(jetSql));
  }

  void insertRow(const std::string& table, const std::vector<std::string>& columns,
                 const std::vector<Value>& values) override {
    std::string sql = "INSERT INTO " + quoted(table);
    if (columns.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names, marks;
      for (size_t i = 0; i < columns.size(); ++i) {
        names += (i ? "," : "") + quoted(columns[i]);
        marks += i ? ",?" : "?";
      }
      sql += "(" + names + ") VALUES(" + marks + ")";
    }
    // Kept under its SQLite text, which no statement of the dialect's shapes starts with.
    const std::string key = "\x01" + sql;
    const std::lock_guard<std::mutex> lock(statementsInUse_);
    SqliteStatementCache::Entry* entry = statements_.find(key);
    if (entry == nullptr) {
      Statement stmt(db_, sql.c_str(), nullptr);
      entry = &statements_.add(key, stmt.get(), "");
      stmt.release();
    }
    const StatementInUse use(entry->statement);
    for (size_t i = 0; i < values.size(); ++i) bindValue(db_, entry->statement, static_cast<int>(i) + 1, values[i]);
    int rc = sqlite3_step(entry->statement);
    if (rc != SQLITE_DONE) raise(db_, rc);
  }

  void runScript(std::string_view script) override { run(std::string(script).c_str()); }

  void setLockTimeout(int seconds) override {
    if (seconds > 0) sqlite3_busy_timeout(db_, seconds > 86400 ? 86400 * 1000 : seconds * 1000);
  }

  // IMMEDIATE: the write lock is taken at the start, so the transaction never
  // has to upgrade a read snapshot that another writer has already moved past
  // (which fails at once instead of waiting).
  void beginTransaction() override {
    if (inTransaction()) throw Error(codes::kUnspecified, kSource, "A transaction is already open.");
    run("BEGIN IMMEDIATE");
  }

  void commitTransaction() override {
    if (!inTransaction()) throw Error(codes::kUnspecified, kSource, "No transaction is open.");
    run("COMMIT");
  }

  // The engine itself ends a transaction after some failures; then there is
  // nothing left to undo.
  void rollbackTransaction() override {
    if (inTransaction()) run("ROLLBACK");
  }

  bool inTransaction() const override { return !sqlite3_get_autocommit(db_); }

  bool tryAcquireRunLock(std::string_view name) override { return runLocks_.tryAcquire(name); }
  void releaseRunLock(std::string_view name) override { runLocks_.release(name); }

 private:
  // The prepared statement of a shape, prepared now if it has not been; nullptr
  // when the shape does not make one statement with its parameters (the
  // statement is then run as written, and fails as written).
  SqliteStatementCache::Entry* prepared(const StatementShape& shape) {
    if (SqliteStatementCache::Entry* entry = statements_.find(shape.text)) return entry;
    std::string sql;
    try {
      sql = translateJetSql(shape.text);
    } catch (const TranslationError&) {
      return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, &tail) != SQLITE_OK || stmt == nullptr || !onlyBlanks(tail) ||
        sqlite3_bind_parameter_count(stmt) != static_cast<int>(shape.values.size())) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    return &statements_.add(shape.text, stmt, baseTableOf(shape.text));
  }

  long executePrepared(SqliteStatementCache::Entry& entry, const std::vector<Value>& values) {
    const int64_t before = sqlite3_total_changes64(db_);
    const StatementInUse use(entry.statement);
    bindLifted(db_, entry.statement, values);
    int rc;
    while ((rc = sqlite3_step(entry.statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) raise(db_, rc);
    return static_cast<long>(sqlite3_total_changes64(db_) - before);
  }

  std::unique_ptr<ResultSet> queryPrepared(SqliteStatementCache::Entry& entry, const std::vector<Value>& values) {
    sqlite3_stmt* st = entry.statement;
    const StatementInUse use(st);
    bindLifted(db_, st, values);
    int rc = sqlite3_step(st);
    // Read after the first step: SQLite may have prepared the statement anew.
    const std::vector<Column>& columns = SqliteStatementCache::columnsOf(entry);
    const size_t count = columns.size();
    std::vector<std::vector<Value>> rows;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
      std::vector<Value> row;
      row.reserve(count);
      for (size_t i = 0; i < count; ++i) row.push_back(readValue(st, static_cast<int>(i), columns[i].type));
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) raise(db_, rc);
    return std::make_unique<ResultSet>(columns, std::move(rows), entry.baseTable);
  }

  void run(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(db_, rc);
  }

  sqlite3* db_;
  SqliteRunLocks runLocks_;
  // A connection may be shared by threads (SQLite serialises its own calls):
  // one prepared statement is bound, stepped and reset by one thread at a time.
  std::mutex statementsInUse_;
  SqliteStatementCache statements_;
};

// Opens (or creates) a file and readies it for the dialect.
sqlite3* openFile(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc == SQLITE_OK) rc = registerJetFunctions(db);
  // Reading the schema makes a file that is no database fail here, not later.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw Error(codeFor(rc), kSource, "Cannot open database '" + path + "': " + message);
  }
  sqlite3_busy_timeout(db, kDefaultLockTimeoutMs);
  // The engines commit every statement on its own; with a write-ahead log and
  // normal syncing a commit costs no disk flush, which would otherwise dominate
  // a run. A file that cannot switch (read-only media) keeps its journal.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  // A page cache of 16 MiB (SQLite's default is 2 MiB) holds the indexes a
  // run searches once per employee or card holder for a site of a thousand
  // people, so a run's cost per person stays flat as the site grows; it is a
  // bound, not a reservation.
  sqlite3_exec(db, "PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
  return db;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::unique_ptr<Connection> openSqliteConnection(const ConnectionTarget& target, int timeoutSeconds) {
  if (target.dataSource.empty())
    throw Error(codes::kInvalidArgument, "zentu.dataaccess.Connection", "The connection string names no Data Source.");
  if (!fileExists(target.dataSource))
    throw Error(codes::kUnspecified, kSource, "Could not find file '" + target.dataSource + "'.");
  int flags = (target.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
  auto connection = std::make_unique<SqliteConnection>(
      openFile(target.dataSource, flags), target.dataSource,
      target.runLockLeaseSeconds > 0 ? target.runLockLeaseSeconds : kDefaultRunLockLeaseSeconds);
  connection->setLockTimeout(target.busyTimeoutSeconds);
  connection->setLockTimeout(timeoutSeconds);
  return connection;
}

void createDatabaseFile(const std::string& path, std::string_view script) {
  if (fileExists(path)) throw Error(codes::kUnspecified, kSource, "Database file '" + path + "' already exists.");
  sqlite3* db = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
  // One transaction: a file with half a schema is never left behind, and the
  // file is synced once instead of once per statement.
  std::string text = "BEGIN;\n" + std::string(script) + "\nCOMMIT;";
  char* message = nullptr;
  int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string description = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    sqlite3_close_v2(db);
    ::unlink(path.c_str());
    throw Error(codeFor(rc), kSource, "Creating '" + path + "': " + description);
  }
  sqlite3_close_v2(db);
}

Value fitToColumn(const Value& value, ColumnType column) {
  if (column != ColumnType::DateTime) return value;
  switch (value.kind) {
    case Value::Text: {
      Value date = Value::ofDateText(value.text);
      if (date.kind != Value::Date)
        throw Error(codes::kConversionFailed, "zentu.dataaccess.ResultSet", "'" + value.text + "' is not a date.");
      return date;
    }
    case Value::Int16:
    case Value::Int32:
    case Value::Int64:
    case Value::Double: {
      double day = value.kind == Value::Double ? value.real : static_cast<double>(value.integer);
      auto date = fromDayNumber(day);
      if (!date) throw Error(codes::kConversionFailed, "zentu.dataaccess.ResultSet", "Day number out of range.");
      return Value::ofDateText(formatCanonical(*date));
    }
    default: return value;
  }
}

}  // namespace zentu::dataaccess
