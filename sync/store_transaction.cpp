#include "sync/store_transaction.h"

namespace zentu::sync {

StoreTransaction::StoreTransaction(oledb2::CADODatabase& database) : database_(database) {
  database_.Execute("begin immediate");
}

StoreTransaction::~StoreTransaction() {
  if (!open_) return;
  try {
    database_.Execute("rollback");
  } catch (const oledb2::CADOException&) {
    // The engine has already ended the transaction; nothing is left to undo.
  }
}

void StoreTransaction::commit() {
  database_.Execute("commit");
  open_ = false;
}

}  // namespace zentu::sync
