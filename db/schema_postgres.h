// The reference schema for PostgreSQL, made from db/schema.sql so that both
// engines always have the same tables, columns, views and indexes.
#pragma once
#include <string>
#include <string_view>

namespace zentu::db {

// The statements of a SQLite schema rewritten for PostgreSQL: INTEGER ->
// BIGINT (SQLite's integers hold 64 bits), DOUBLE -> DOUBLE PRECISION, DATE and DATETIME -> TIMESTAMP(0),
// INTEGER PRIMARY KEY [AUTOINCREMENT] -> an identity key whose sequence keeps
// ahead of keys given explicitly, COLLATE NOCASE -> COLLATE zentu_nocase.
// Comments are kept; only the code before "--" on a line is rewritten.
std::string postgresSchemaFrom(std::string_view sqliteSchema);

// The dialect's functions and helpers (db/postgres_functions.sql) followed by
// the reference schema rewritten for PostgreSQL.
const std::string& postgresSchemaSql();

}  // namespace zentu::db
