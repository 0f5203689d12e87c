#include "db/transaction.h"

#include "platform/common/diag.h"

namespace zentu::db {

Transaction::Transaction(oledb2::CADODatabase& database) : database_(database) { database_.BeginTrans(); }

Transaction::~Transaction() {
  if (!open_) return;
  try {
    database_.RollbackTrans();
  } catch (const oledb2::CADOException& e) {
    // The connection undoes it when it closes.
    diag("rollback:" + e.GetErrorMessage());
  }
}

void Transaction::commit() {
  database_.CommitTrans();
  open_ = false;
}

RunLock::RunLock(oledb2::CADODatabase& database, std::string name) : database_(database), name_(std::move(name)) {
  held_ = database_.TryAcquireRunLock(name_);
}

RunLock::~RunLock() {
  if (!held_) return;
  try {
    database_.ReleaseRunLock(name_);
  } catch (const oledb2::CADOException& e) {
    // The lock ends with the connection at the latest.
    diag("run lock:" + e.GetErrorMessage());
  }
}

}  // namespace zentu::db
