// Run locks of the SQLite provider: one row per held lock in ZENTU_RUN_LOCK, in
// the database itself, so every process that opens the file sees them. SQLite
// has no lock that ends with its holder's session, so a row is a lease: it
// names its holder and the moment it expires, and a helper thread of the holder
// renews it while the lock is held. A holder that dies stops renewing; once its
// lease has run out, the next taker replaces the row. A holder on the same
// machine is known dead at once: the row names its process.
#pragma once
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

struct sqlite3;

namespace zentu::dataaccess {

class SqliteRunLocks {
 public:
  // `db` is the owning connection's handle, used on the owner's thread; the
  // renewing thread opens `path` on a handle of its own.
  SqliteRunLocks(sqlite3* db, std::string path, int leaseSeconds);
  // Releases every lock still held.
  ~SqliteRunLocks();
  SqliteRunLocks(const SqliteRunLocks&) = delete;
  SqliteRunLocks& operator=(const SqliteRunLocks&) = delete;

  bool tryAcquire(std::string_view name);
  void release(std::string_view name);
  void releaseAll();

 private:
  void startRenewing();
  void stopRenewing();
  void renewLoop();

  sqlite3* db_;
  std::string path_;
  std::string owner_;  // this connection's token, unique across processes
  int leaseSeconds_;
  std::set<std::string, std::less<>> held_;

  std::thread renewer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace zentu::dataaccess
