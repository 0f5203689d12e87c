// SQLite's failures as the service's errors: one code mapping for the provider.
#pragma once
#include <cstdint>

#include "platform/dataaccess/error.h"

struct sqlite3;

namespace zentu::dataaccess {

inline constexpr const char* kSqliteSource = "SQLite";

uint32_t codeForSqlite(int sqliteCode);
// Throws Error with the connection's message (or the code's own when db is null).
[[noreturn]] void raiseSqlite(sqlite3* db, int rc);

}  // namespace zentu::dataaccess
