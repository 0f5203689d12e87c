// The server provider: PostgreSQL through libpq. Statements are translated for
// the server by the same translator as for SQLite; the dialect's functions are
// created by the schema (db/postgres_functions.sql), not emulated here.
#include <libpq-fe.h>

#include <cctype>
#include <ctime>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/common/strprintf.h"
#include "platform/dataaccess/connection.h"
#include "platform/dataaccess/connection_string.h"
#include "platform/dataaccess/error.h"
#include "platform/dataaccess/jet_translator.h"
#include "platform/dataaccess/postgres_values.h"
#include "platform/dataaccess/providers.h"
#include "platform/dataaccess/server_statement_trace.h"

namespace zentu::dataaccess {
namespace {

const char* kSource = "PostgreSQL";
constexpr int kDefaultConnectTimeoutSeconds = 15;

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// SQLSTATE classes to the layer's codes: statements the server cannot run,
// constraints, values a column cannot hold; everything else (a lost connection,
// a deadlock, a server shutting down) is an engine failure.
uint32_t codeFor(const std::string& sqlstate) {
  std::string cls = sqlstate.substr(0, 2);
  if (cls == "42" || cls == "P0" || sqlstate == "0A000") return codes::kErrorsInCommand;
  if (cls == "23") return codes::kIntegrityViolation;
  if (cls == "22") return codes::kConversionFailed;
  if (cls == "53") return codes::kOutOfMemory;
  return codes::kUnspecified;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Names in the schema are created unquoted, so the server keeps them in lower
// case; the dialect's names match without regard to case.
std::string quotedName(const std::string& name) {
  std::string out = "\"";
  for (char c : lower(name)) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out + "\"";
}

// The client's offset from UTC now, for the session: the dialect's now is the
// client's local time.
std::string localZoneSetting() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  long offset = tm.tm_gmtoff;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  return strprintf("SET TIME ZONE INTERVAL '%c%02ld:%02ld' HOUR TO MINUTE", sign, offset / 3600, offset / 60 % 60);
}

void discardNotice(void*, const char*) {}

class PostgresConnection : public Connection {
 public:
  PostgresConnection(PGconn* conn, std::string server) : conn_(conn), server_(std::move(server)) {}
  ~PostgresConnection() override { PQfinish(conn_); }

  long execute(std::string_view jetSql) override {
    std::string sql = translate(jetSql);
    if (onlyBlanks(sql)) throw Error(codes::kErrorsInCommand, kSource, "The statement is empty.");
    // SQLite's "begin immediate" (and "exclusive") take the write lock at once;
    // here that is the writer lock of beginTransaction.
    if (isImmediateBegin(sql)) {
      beginTransaction();
      return 0;
    }
    return runStatements(sql);
  }

  std::unique_ptr<ResultSet> query(std::string_view jetSql) override {
    std::string sql = translate(jetSql);
    if (onlyBlanks(sql)) throw Error(codes::kErrorsInCommand, kSource, "The statement is empty.");
    // The extended protocol takes one statement only, as a selection must be.
    if (serverStatementTraced()) traceServerStatement({sql, true, {}});
    Result r = exchange(sql, {});
    check(r.get());
    const int columnCount = PQnfields(r.get());
    std::vector<Column> columns(static_cast<size_t>(columnCount));
    std::vector<Oid> types(static_cast<size_t>(columnCount));
    for (int i = 0; i < columnCount; ++i) {
      types[static_cast<size_t>(i)] = PQftype(r.get(), i);
      columns[static_cast<size_t>(i)] = {PQfname(r.get(), i), postgres::columnTypeOf(types[static_cast<size_t>(i)])};
    }
    const int rowCount = PQntuples(r.get());
    std::vector<std::vector<Value>> rows(static_cast<size_t>(rowCount));
    for (int row = 0; row < rowCount; ++row) {
      std::vector<Value>& values = rows[static_cast<size_t>(row)];
      values.reserve(static_cast<size_t>(columnCount));
      for (int i = 0; i < columnCount; ++i) {
        if (PQgetisnull(r.get(), row, i)) {
          values.push_back(Value::null());
        } else {
          std::string_view text(PQgetvalue(r.get(), row, i), static_cast<size_t>(PQgetlength(r.get(), row, i)));
          values.push_back(postgres::valueOf(types[static_cast<size_t>(i)], text));
        }
      }
    }
    return std::make_unique<ResultSet>(std::move(columns), std::move(rows), baseTableOf(jetSql));
  }

  void insertRow(const std::string& table, const std::vector<std::string>& columns,
                 const std::vector<Value>& values) override {
    std::string sql = "INSERT INTO " + quotedName(table);
    if (columns.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names, marks;
      for (size_t i = 0; i < columns.size(); ++i) {
        names += (i ? "," : "") + quotedName(columns[i]);
        marks += (i ? ",$" : "$") + std::to_string(i + 1);
      }
      sql += "(" + names + ") VALUES(" + marks + ")";
    }
    // Text parameters of no declared type: the server reads each by its column.
    std::vector<std::string> texts(values.size());
    std::vector<const char*> params(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i].kind == Value::Null || values[i].kind == Value::Empty) continue;
      texts[i] = postgres::parameterText(values[i]);
      params[i] = texts[i].c_str();
    }
    if (serverStatementTraced()) {
      ServerStatement traced{sql, true, {}};
      for (const char* p : params) traced.parameters.push_back(p ? std::optional<std::string>(p) : std::nullopt);
      traceServerStatement(traced);
    }
    Result r = exchange(sql, params);
    check(r.get());
  }

  void runScript(std::string_view script) override { runStatements(std::string(script)); }

  void setLockTimeout(int seconds) override {
    if (seconds <= 0) return;
    if (seconds > 86400) seconds = 86400;
    execute(strprintf("SET lock_timeout = %d", seconds * 1000));
  }

  // Transactions: one writing transaction at a time per database (schema), as on
  // SQLite, so that two jobs never wait on each other's rows in opposite
  // orders (no deadlock) and none fails on a lock. The transaction-scoped
  // advisory lock is released by the server at commit or rollback, and when
  // the connection or its process ends.
  void beginTransaction() override {
    if (inTransaction()) throw Error(codes::kUnspecified, kSource, "A transaction is already open.");
    execute("BEGIN TRANSACTION");
    try {
      execute("SELECT pg_advisory_xact_lock(" + std::to_string(kLockClass) + ", hashtext(current_schema() || ':writer'))");
    } catch (...) {
      rollbackQuietly();
      throw;
    }
  }
  void commitTransaction() override {
    if (!inTransaction()) throw Error(codes::kUnspecified, kSource, "No transaction is open.");
    execute("COMMIT");
  }
  void rollbackTransaction() override {
    if (inTransaction()) execute("ROLLBACK");
  }
  bool inTransaction() const override {
    PGTransactionStatusType status = PQtransactionStatus(conn_);
    return status != PQTRANS_IDLE && status != PQTRANS_UNKNOWN;
  }

  // Run locks: a session-level advisory lock per name, held by this connection
  // until released or until the connection or its process ends, however it ends.
  bool tryAcquireRunLock(std::string_view name) override {
    if (inTransaction()) throw Error(codes::kUnspecified, kSource, "A run lock is not taken inside a transaction.");
    std::string key(name);
    if (heldRunLocks_.count(key)) return true;
    auto rows = query("select pg_try_advisory_lock(" + std::to_string(kLockClass) + ", hashtext(current_schema() || ':run:" +
                      escapeText(key) + "'))");
    bool taken = rows->rowCount() == 1 && rows->field(0).integer != 0;
    if (taken) heldRunLocks_.insert(key);
    return taken;
  }
  void releaseRunLock(std::string_view name) override {
    std::string key(name);
    if (!heldRunLocks_.erase(key)) return;
    execute("select pg_advisory_unlock(" + std::to_string(kLockClass) + ", hashtext(current_schema() || ':run:" +
            escapeText(key) + "'))");
  }

 private:
  // Advisory lock keys of this system: a class number beside the hash of the
  // schema and the lock's name, so that databases kept as schemas of one server
  // database lock apart.
  static constexpr int kLockClass = 0x5A45;

  static std::string escapeText(const std::string& text) {
    std::string out;
    for (char c : text) {
      out.push_back(c);
      if (c == '\'') out.push_back('\'');
    }
    return out;
  }

  void rollbackQuietly() {
    Result r(PQexec(conn_, "ROLLBACK"));
  }

  std::string translate(std::string_view jetSql) {
    try {
      return translateJetSql(jetSql, SqlTarget::PostgreSQL);
    } catch (const TranslationError& e) {
      throw Error(codes::kErrorsInCommand, kSource, e.what());
    }
  }

  static bool isImmediateBegin(const std::string& sql) {
    static const std::regex begin(R"(^\s*begin(\s+transaction)?\s+(immediate|exclusive)(\s+transaction)?\s*;?\s*$)",
                                  std::regex::icase);
    return std::regex_match(sql, begin);
  }

  static bool onlyBlanks(const std::string& text) {
    for (char c : text)
      if (!std::isspace(static_cast<unsigned char>(c)) && c != ';') return false;
    return true;
  }

  // Runs a text of statements as it stands (simple protocol); the rows they
  // changed, counted over all of them. The first failure is raised: a
  // connection the server ends sends its reason first; libpq's own report of
  // the lost connection follows without it.
  long runStatements(const std::string& sql) {
    if (serverStatementTraced()) traceServerStatement({sql, false, {}});
    if (!PQsendQuery(conn_, sql.c_str())) raise(nullptr);
    long changed = 0;
    Result failure;
    while (PGresult* raw = PQgetResult(conn_)) {
      Result r(raw);
      ExecStatusType status = PQresultStatus(raw);
      if (status == PGRES_FATAL_ERROR) {
        if (!failure) failure = std::move(r);
      } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        const char* n = PQcmdTuples(raw);
        if (n && *n) changed += std::strtol(n, nullptr, 10);
      }
    }
    if (failure) raise(failure.get());
    if (PQstatus(conn_) != CONNECTION_OK) raise(nullptr);
    return changed;
  }

  // Sends one statement with its parameters (extended protocol) and reads all
  // of its results: the first failure when there is one, else the last result
  // (PQexecParams would return libpq's report of a lost connection, not the
  // server's reason before it).
  Result exchange(const std::string& sql, const std::vector<const char*>& params) {
    if (!PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                           params.empty() ? nullptr : params.data(), nullptr, nullptr, 0))
      raise(nullptr);
    Result kept;
    bool failed = false;
    while (PGresult* raw = PQgetResult(conn_)) {
      Result r(raw);
      if (failed) continue;
      failed = PQresultStatus(raw) == PGRES_FATAL_ERROR;
      kept = std::move(r);
    }
    if (!kept) raise(nullptr);
    return kept;
  }

  void check(PGresult* r) {
    ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) raise(r);
  }

  // The server's message and SQLSTATE; a lost connection names the server.
  [[noreturn]] void raise(const PGresult* r) {
    std::string sqlstate, message;
    if (r) {
      const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
      const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
      if (state) sqlstate = state;
      if (primary) message = primary;
    }
    if (message.empty()) message = trimmed(PQerrorMessage(conn_));
    if (PQstatus(conn_) != CONNECTION_OK) {
      throw Error(codes::kUnspecified, kSource,
                  "Connection to PostgreSQL server " + server_ + " lost: " + message +
                      (sqlstate.empty() ? "" : " (SQLSTATE " + sqlstate + ")"));
    }
    std::string text = message + (sqlstate.empty() ? "" : " (SQLSTATE " + sqlstate + ")");
    // A table, function or schema the database does not have: most often a
    // database without the schema, or the wrong database; say which server.
    if (sqlstate == "42P01" || sqlstate == "42883" || sqlstate == "3F000")
      text += " on PostgreSQL server " + server_;
    throw Error(codeFor(sqlstate), kSource, text);
  }

  PGconn* conn_;
  std::string server_;
  std::set<std::string> heldRunLocks_;
};

// Connects and readies the session for the dialect; throws Error naming the server.
PGconn* connect(const ConnectionTarget& target, int timeoutSeconds) {
  std::string timeout = target.connectTimeout;
  if (timeout.empty())
    timeout = std::to_string(timeoutSeconds > 0 ? timeoutSeconds : kDefaultConnectTimeoutSeconds);
  std::vector<const char*> keys;
  std::vector<std::string> owned;
  owned.reserve(16);  // values stay where they are while libpq reads them
  auto add = [&](const char* key, const std::string& value) {
    if (value.empty()) return;
    keys.push_back(key);
    owned.push_back(value);
  };
  // Later entries override what a URI in dbname says.
  const std::string& dbname = target.uri.empty() ? target.database : target.uri;
  add("dbname", dbname);
  add("host", target.host);
  add("port", target.port);
  add("user", target.user);
  add("password", target.password);
  if (target.uri.empty() || target.uri.find("connect_timeout") == std::string::npos) add("connect_timeout", timeout);
  add("client_encoding", "UTF8");
  // A name the site gives (to tell its workstations apart on the server) stays.
  if (target.uri.find("application_name") == std::string::npos) add("application_name", "zentu");
  std::vector<const char*> values;
  for (const std::string& v : owned) values.push_back(v.c_str());
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), target.uri.empty() ? 0 : 1);
  const std::string server = describeTarget(target);
  if (conn == nullptr) throw Error(codes::kOutOfMemory, kSource, "Cannot connect to PostgreSQL server " + server);
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string message = trimmed(PQerrorMessage(conn));
    PQfinish(conn);
    throw Error(codes::kUnspecified, kSource, "Cannot connect to PostgreSQL server " + server + ": " + message);
  }
  PQsetNoticeProcessor(conn, discardNotice, nullptr);
  // Dates read and written as ISO text, month before day where a text leaves
  // it open (the dialect's order); text constants without backslash escapes.
  std::string setup = "SET datestyle = 'ISO, MDY'; SET standard_conforming_strings = on; SET intervalstyle = 'postgres'; " +
                      localZoneSetting();
  if (target.readOnly) setup += "; SET default_transaction_read_only = on";
  if (serverStatementTraced()) traceServerStatement({setup, false, {}});
  Result r(PQexec(conn, setup.c_str()));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
    std::string message = trimmed(PQerrorMessage(conn));
    PQfinish(conn);
    throw Error(codes::kUnspecified, kSource, "Cannot set up the session on PostgreSQL server " + server + ": " + message);
  }
  return conn;
}

}  // namespace

std::unique_ptr<Connection> openPostgresConnection(const ConnectionTarget& target, int timeoutSeconds) {
  PGconn* conn = connect(target, timeoutSeconds);
  return std::make_unique<PostgresConnection>(conn, describeTarget(target));
}

void runPostgresScript(const ConnectionTarget& target, std::string_view script) {
  PGconn* conn = connect(target, 0);
  std::string text = "BEGIN;\n" + std::string(script) + "\nCOMMIT;";
  Result r(PQexec(conn, text.c_str()));
  ExecStatusType status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    std::string message = trimmed(PQerrorMessage(conn));
    std::string sqlstate = state ? state : "";
    PQfinish(conn);
    throw Error(codeFor(sqlstate), kSource,
                "Running the schema on PostgreSQL server " + describeTarget(target) + ": " + message +
                    (sqlstate.empty() ? "" : " (SQLSTATE " + sqlstate + ")"));
  }
  PQfinish(conn);
}

}  // namespace zentu::dataaccess
