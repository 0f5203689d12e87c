// The reference schema of the management database, built into the library so
// that tools and tests can create a fresh database with one call.
#pragma once
#include <string>

namespace oledb2 {
class CADODatabase;
}

namespace zentu::db {

// The text of db/schema.sql.
const std::string& schemaSql();

// Creates the schema in a new database. A file path (or a SQLite connection
// string) names a new file, which must not exist; a PostgreSQL connection
// string (Provider=PostgreSQL;… or postgresql://…) names an existing database
// on a server, which gets the dialect's functions and every table, view and
// index in one transaction. Throws oledb2::CADOException on failure.
void createSchema(const std::string& pathOrConnectionString);

// Creates the schema in an open database, inside its open transaction (begin
// one first): every table, view and index, on a server with the dialect's
// functions. It takes effect with that transaction's commit, together with
// whatever else the transaction writes (zentu-db init's sample), and not at
// all after a rollback or a lost connection. Throws oledb2::CADOException.
void createSchema(oledb2::CADODatabase& database);

// True for a connection string ("key=value;…" or a postgresql:// URI), false
// for a plain file path.
bool isConnectionString(const std::string& text);

// "Provider=SQLite;Data Source=PATH" for a path; a connection string as it is.
std::string connectionStringFor(const std::string& pathOrConnectionString);

}  // namespace zentu::db
