// A fresh database with the reference schema for tests of every module, on
// the provider the test run names (a SQLite file in a temporary folder, or a
// schema of its own on the PostgreSQL test server); it goes with the object.
#pragma once
#include <string>

#include "db/schema.h"
#include "platform/dataaccess/testing/scratch_database.h"

namespace zentu::db::testing {

class TempDatabase {
 public:
  // The folder is named after `purpose`; a SQLite database is `fileName` in it.
  explicit TempDatabase(const std::string& purpose = "db", const std::string& fileName = "zentu.db")
      : scratch_(purpose, fileName) {
    createSchema(scratch_.location());
  }

  const std::string& folder() const { return scratch_.folder(); }
  // The database file, or the server's connection string: what createSchema,
  // generateSample and connectionStringFor take.
  const std::string& path() const { return scratch_.location(); }
  const std::string& connectionString() const { return scratch_.connectionString(); }
  bool onServer() const { return scratch_.onServer(); }

 private:
  dataaccess::testing::ScratchDatabase scratch_;
};

}  // namespace zentu::db::testing
