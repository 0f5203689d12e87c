/*
 * Creates the reference schema, either in a new SQLite file or on a PostgreSQL server, starting
 * from a path, a connection string or an already open database. It also turns a bare path into a
 * SQLite connection string. isConnectionString picks the route for both the string overload of
 * createSchema and connectionStringFor. Each dataaccess::Error caught here is rethrown as
 * oledb2::CADOException, so callers catch a single type whichever provider failed.
 */
#include "db/schema.h"

#include "db/oledb2.h"
#include "db/schema_postgres.h"
#include "platform/dataaccess/connection.h"
#include "platform/dataaccess/connection_string.h"
#include "platform/dataaccess/error.h"

namespace zentu::db {

extern const char* const kSchemaSqlText;  // generated from schema.sql

const std::string& schemaSql() {
  // Built from the generated text on the first call only; every later call returns the same
  // object.
  static const std::string text(kSchemaSqlText);
  return text;
}

bool isConnectionString(const std::string& text) {
  // Any '=' anywhere makes the text a connection string, while the two URI schemes count only as a
  // prefix, since rfind at position 0 tests nothing else.
  return text.find('=') != std::string::npos || text.rfind("postgresql://", 0) == 0 ||
         text.rfind("postgres://", 0) == 0;
}

void createSchema(const std::string& pathOrConnectionString) {
  try {
    if (!isConnectionString(pathOrConnectionString)) {
      dataaccess::createDatabaseFile(pathOrConnectionString, schemaSql());
      return;
    }
    dataaccess::ConnectionTarget target = dataaccess::parseConnectionString(pathOrConnectionString);
    switch (target.provider) {
      case dataaccess::Provider::SQLite: dataaccess::createDatabaseFile(target.dataSource, schemaSql()); break;
      case dataaccess::Provider::PostgreSQL:
        // The server route hands runServerScript the caller's original string, not the parsed
        // target.
        dataaccess::runServerScript(pathOrConnectionString, postgresSchemaSql());
        break;
      default:
        throw dataaccess::Error(dataaccess::codes::kProviderNotFound, "zentu.dataaccess.Connection",
                                "Provider cannot be found: '" + target.providerName + "'.");
    }
  } catch (const dataaccess::Error& e) {
    throw oledb2::CADOException(e.code(), e.what());
  }
}

void createSchema(oledb2::CADODatabase& database) {
  dataaccess::Connection* connection = database.connection();
  // Checked before the connection string is parsed, so a closed database or one without a
  // transaction fails with kUnspecified and runs no script.
  if (connection == nullptr || !connection->inTransaction())
    throw oledb2::CADOException(dataaccess::codes::kUnspecified, "The schema is created inside an open transaction.");
  const dataaccess::ConnectionTarget target = dataaccess::parseConnectionString(database.GetConnectionString());
  const bool server = target.provider == dataaccess::Provider::PostgreSQL;
  try {
    connection->runScript(server ? postgresSchemaSql() : schemaSql());
  } catch (const dataaccess::Error& e) {
    // A lost connection names the server already.
    const std::string what = e.what();
    // For SQLite, or when the message already mentions the server, the text passes through
    // unchanged; otherwise describeTarget's text is put in front so the failing server is named.
    if (!server || what.find("PostgreSQL server") != std::string::npos) throw oledb2::CADOException(e.code(), what);
    throw oledb2::CADOException(e.code(), "Creating the schema on PostgreSQL server " +
                                              dataaccess::describeTarget(target) + ": " + what);
  }
}

std::string connectionStringFor(const std::string& pathOrConnectionString) {
  if (isConnectionString(pathOrConnectionString)) return pathOrConnectionString;
  return "Provider=SQLite;Data Source=" + pathOrConnectionString;
}

}  // namespace zentu::db
