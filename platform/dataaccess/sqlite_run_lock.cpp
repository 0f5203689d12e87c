#include "platform/dataaccess/sqlite_run_lock.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "platform/common/diag.h"
#include "platform/dataaccess/process_identity.h"
#include "platform/dataaccess/sqlite_error.h"

namespace zentu::dataaccess {
namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS ZENTU_RUN_LOCK(name TEXT PRIMARY KEY, owner TEXT NOT NULL, expires REAL NOT NULL)";

// Seconds since 1970 on this machine's clock; every holder of one database file
// shares the machine, or at least its idea of the time.
double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// "host:pid random": the process, so that a holder that has died on this
// machine can be told at once, and a random part that tells connections apart.
std::string newOwnerToken() {
  std::random_device random;
  char text[40];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
  return currentProcessIdentity() + " " + text;
}

bool holderIsGone(const std::string& owner) {
  const size_t blank = owner.rfind(' ');
  return blank != std::string::npos && processIsGone(owner.substr(0, blank));
}

// One statement with text parameters and an optional real, stepped to its end;
// returns the first column of the first row as text and the second as a real.
struct Row {
  bool found = false;
  std::string owner;
  double expires = 0;
};

class Step {
 public:
  Step(sqlite3* db, const char* sql) : db_(db) {
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) raiseSqlite(db, rc);
  }
  ~Step() { sqlite3_finalize(stmt_); }
  Step& text(int index, std::string_view value) {
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Step& real(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
    return *this;
  }
  Row run() {
    Row row;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
      if (row.found) continue;
      row.found = true;
      const unsigned char* owner = sqlite3_column_text(stmt_, 0);
      row.owner = owner ? reinterpret_cast<const char*>(owner) : "";
      row.expires = sqlite3_column_double(stmt_, 1);
    }
    if (rc != SQLITE_DONE) raiseSqlite(db_, rc);
    return row;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raiseSqlite(db, rc);
}

}  // namespace

SqliteRunLocks::SqliteRunLocks(sqlite3* db, std::string path, int leaseSeconds)
    : db_(db), path_(std::move(path)), owner_(newOwnerToken()), leaseSeconds_(leaseSeconds > 0 ? leaseSeconds : 1) {}

SqliteRunLocks::~SqliteRunLocks() { releaseAll(); }

bool SqliteRunLocks::tryAcquire(std::string_view name) {
  if (held_.count(name)) return true;
  if (!sqlite3_get_autocommit(db_))
    throw Error(codes::kUnspecified, kSqliteSource, "A run lock cannot be taken inside a transaction.");
  // Looking and taking in one write transaction: two takers cannot both see
  // the lock free.
  exec(db_, "BEGIN IMMEDIATE");
  try {
    exec(db_, kCreateTable);
    Row current = Step(db_, "SELECT owner, expires FROM ZENTU_RUN_LOCK WHERE name=?").text(1, name).run();
    const double now = nowSeconds();
    // A holder whose lease has run out, or whose process on this machine has
    // ended, holds nothing any more.
    if (current.found && current.owner != owner_ && current.expires > now && !holderIsGone(current.owner)) {
      exec(db_, "COMMIT");
      return false;
    }
    Step(db_, "INSERT OR REPLACE INTO ZENTU_RUN_LOCK(name, owner, expires) VALUES(?, ?, ?)")
        .text(1, name)
        .text(2, owner_)
        .real(3, now + leaseSeconds_)
        .run();
    exec(db_, "COMMIT");
  } catch (...) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  held_.emplace(name);
  startRenewing();
  return true;
}

void SqliteRunLocks::release(std::string_view name) {
  auto it = held_.find(name);
  if (it == held_.end()) return;
  const std::string released = *it;  // `name` may be the element itself
  held_.erase(it);
  if (held_.empty()) stopRenewing();
  // A row that stays behind (the delete failed) is a lease that nobody renews:
  // it frees itself when it runs out.
  try {
    Step(db_, "DELETE FROM ZENTU_RUN_LOCK WHERE name=? AND owner=?").text(1, released).text(2, owner_).run();
  } catch (const Error& e) {
    diag(std::string("run lock: ") + e.what());
  }
}

void SqliteRunLocks::releaseAll() {
  while (!held_.empty()) release(*held_.begin());
  stopRenewing();
}

void SqliteRunLocks::startRenewing() {
  if (renewer_.joinable()) return;
  stopping_ = false;
  renewer_ = std::thread([this] { renewLoop(); });
}

void SqliteRunLocks::stopRenewing() {
  if (!renewer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  renewer_.join();
}

void SqliteRunLocks::renewLoop() {
  // Renewed three times a lease, so a renewal that has to wait for a writer
  // still lands before the lease runs out.
  const auto interval = std::chrono::milliseconds(leaseSeconds_ * 1000 / 3);
  sqlite3* renewing = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &renewing, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    diag(std::string("run lock: cannot renew: ") + (renewing ? sqlite3_errmsg(renewing) : "no memory"));
    sqlite3_close_v2(renewing);
    return;
  }
  sqlite3_busy_timeout(renewing, static_cast<int>(interval.count()));
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, interval, [this] { return stopping_; })) {
    lock.unlock();
    try {
      Step(renewing, "UPDATE ZENTU_RUN_LOCK SET expires=? WHERE owner=?")
          .real(1, nowSeconds() + leaseSeconds_)
          .text(2, owner_)
          .run();
    } catch (const Error& e) {
      diag(std::string("run lock: renewal failed: ") + e.what());
    }
    lock.lock();
  }
  lock.unlock();
  sqlite3_close_v2(renewing);
}

}  // namespace zentu::dataaccess
