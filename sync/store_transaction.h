// One transaction on a worker's connection for the length of a scope: commit()
// makes its statements take effect together; leaving the scope without commit
// (a return, an exception) undoes them, and so does the process ending first.
#pragma once
#include "db/oledb2.h"

namespace zentu::sync {

class StoreTransaction {
 public:
  // Takes the database's write lock at once, waiting for other writers as a
  // statement does. Throws CADOException when the transaction cannot begin.
  explicit StoreTransaction(oledb2::CADODatabase& database);
  ~StoreTransaction();
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;

  // Throws CADOException; the destructor then undoes the statements.
  void commit();

 private:
  oledb2::CADODatabase& database_;
  bool open_ = true;
};

}  // namespace zentu::sync
