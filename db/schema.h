// The reference schema of the management database, built into the library so
// that tools and tests can create a fresh database with one call.
#pragma once
#include <string>

namespace zentu::db {

// The text of db/schema.sql.
const std::string& schemaSql();

// Creates a new database file at path (it must not exist) holding the schema.
// Throws oledb2::CADOException on failure.
void createSchema(const std::string& path);

// "Provider=SQLite;Data Source=PATH".
std::string connectionStringFor(const std::string& path);

}  // namespace zentu::db
