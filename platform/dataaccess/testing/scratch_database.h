// A database of its own for one test, on the provider the test run names:
// a new SQLite file in a temporary folder, or, when ZENTU_TEST_PROVIDER is
// "postgresql", a new schema on the server ZENTU_TEST_POSTGRES names (a
// postgresql:// URI), dropped with the object. Test programs registered as
// database tests run once per provider (cmake/ZentuTest.cmake).
#pragma once
#include <string>

namespace zentu::dataaccess::testing {

// True when this run's tests use the PostgreSQL server.
bool testsUsePostgres();
// The server's URI, empty when none is given.
std::string postgresServer();

class ScratchDatabase {
 public:
  // `purpose` names the temporary folder; `fileName` the SQLite file in it.
  explicit ScratchDatabase(const std::string& purpose = "db", const std::string& fileName = "zentu.db");
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  bool onServer() const { return !schema_.empty(); }
  // A temporary folder for the test's files, whatever the provider.
  const std::string& folder() const { return folder_; }
  // SQLite: the database file (not created yet); PostgreSQL: the connection string.
  const std::string& location() const { return location_; }
  const std::string& connectionString() const { return connectionString_; }

 private:
  std::string folder_, location_, connectionString_, schema_;
};

}  // namespace zentu::dataaccess::testing
