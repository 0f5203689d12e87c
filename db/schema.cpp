#include "db/schema.h"

#include "db/oledb2.h"
#include "platform/dataaccess/connection.h"
#include "platform/dataaccess/error.h"

namespace zentu::db {

extern const char* const kSchemaSqlText;  // generated from schema.sql

const std::string& schemaSql() {
  static const std::string text(kSchemaSqlText);
  return text;
}

void createSchema(const std::string& path) {
  try {
    dataaccess::createDatabaseFile(path, schemaSql());
  } catch (const dataaccess::Error& e) {
    throw oledb2::CADOException(e.code(), e.what());
  }
}

std::string connectionStringFor(const std::string& path) { return "Provider=SQLite;Data Source=" + path; }

}  // namespace zentu::db
