/*
 * Maps SQLite result codes onto the service's error codes and throws them as Error with the
 * connection's message.
 */
#include "platform/dataaccess/sqlite_error.h"

#include <sqlite3.h>

namespace zentu::dataaccess {

uint32_t codeForSqlite(int sqliteCode) {
  // An extended code keeps its primary code in the low byte, so a unique-constraint failure maps
  // as SQLITE_CONSTRAINT.
  switch (sqliteCode & 0xFF) {
    case SQLITE_ERROR: return codes::kErrorsInCommand;
    case SQLITE_CONSTRAINT: return codes::kIntegrityViolation;
    case SQLITE_MISMATCH: return codes::kConversionFailed;
    case SQLITE_NOMEM: return codes::kOutOfMemory;
    default: return codes::kUnspecified;
  }
}

void raiseSqlite(sqlite3* db, int rc) {
  throw Error(codeForSqlite(rc), kSqliteSource, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

}  // namespace zentu::dataaccess
