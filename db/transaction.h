// Scoped forms of the layer's transactions and run locks, so that every way out
// of a scope (return, exception) undoes an unfinished transaction and releases
// a lock.
#pragma once
#include <string>

#include "db/oledb2.h"

namespace zentu::db {

// Begins a transaction (throws CADOException when it cannot); rolls it back when
// the scope ends before commit.
class Transaction {
 public:
  explicit Transaction(oledb2::CADODatabase& database);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Throws CADOException; the destructor then rolls back.
  void commit();

 private:
  oledb2::CADODatabase& database_;
  bool open_ = true;
};

// Tries a run lock on construction; holds it, when taken, until the scope ends.
class RunLock {
 public:
  // Throws CADOException when the database cannot keep the lock.
  RunLock(oledb2::CADODatabase& database, std::string name);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // False when another connection or process holds the lock.
  bool held() const { return held_; }

 private:
  oledb2::CADODatabase& database_;
  std::string name_;
  bool held_ = false;
};

// The run lock names of the engines, one per kind of run.
inline constexpr const char* kAttendanceRunLock = "attendance";
inline constexpr const char* kPatrolRunLock = "patrol";

}  // namespace zentu::db
