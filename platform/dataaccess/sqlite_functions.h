// The dialect's functions registered on an SQLite connection: datediff,
// dateadd, clng, cdbl and now (abs and max are the engine's own).
#pragma once

struct sqlite3;

namespace zentu::dataaccess {

// Returns an SQLite result code.
int registerJetFunctions(sqlite3* db);

}  // namespace zentu::dataaccess
