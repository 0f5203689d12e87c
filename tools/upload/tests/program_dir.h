// A throw-away program directory with the database where the tool expects it:
// a SQLite file beside the program, or, when the test run is on PostgreSQL, a
// scratch schema on the server that the directory is pointed at.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "db/oledb2.h"
#include "db/schema.h"
#include "platform/dataaccess/testing/scratch_database.h"
#include "tools/upload/controller_directory.h"

namespace zentu::tools::testing {

class ProgramDir {
 public:
  ProgramDir() {
    char pattern[] = "/tmp/zentu-upload-test-XXXXXX";
    dir_ = std::string(::mkdtemp(pattern)) + "/";
  }
  ~ProgramDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& path() const { return dir_; }

  // Creates the database with the reference schema and the given controllers.
  void createDatabase(std::initializer_list<std::tuple<const char*, const char*, const char*>> controllers) {
    if (dataaccess::testing::testsUsePostgres()) {
      server_ = std::make_unique<dataaccess::testing::ScratchDatabase>("upload");
      zentu::db::createSchema(server_->location());
    } else {
      const std::string file = extractionDatabasePath(dir_);
      std::filesystem::create_directories(std::filesystem::path(file).parent_path());
      zentu::db::createSchema(file);
    }
    oledb2::CADODatabase db;
    db.Open(connectionString());
    int key = 1;
    for (const auto& [coding, client, server] : controllers)
      db.Execute("insert into MJ_HARDWARE_MJKZQCS (mjkzqbh, coding, client_ip, server_ip) values (" +
                 std::to_string(key++) + ", " + coding + ", '" + client + "', '" + server + "')");
    db.Close();
  }
  void execute(const std::string& sql) {
    oledb2::CADODatabase db;
    db.Open(connectionString());
    db.Execute(sql);
  }
  // The tool's directory of controllers on the database createDatabase made.
  std::unique_ptr<DatabaseControllerDirectory> directory() const {
    if (server_) return DatabaseControllerDirectory::forDatabase(server_->connectionString());
    return std::make_unique<DatabaseControllerDirectory>(dir_);
  }
  // The same on a server; none on SQLite, where the code under test is to find
  // the database beside the program by itself.
  std::unique_ptr<DatabaseControllerDirectory> directoryOnServer() const {
    return server_ ? directory() : nullptr;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ + name); }

 private:
  std::string connectionString() const {
    return server_ ? server_->connectionString() : zentu::db::connectionStringFor(extractionDatabasePath(dir_));
  }

  std::string dir_;
  std::unique_ptr<dataaccess::testing::ScratchDatabase> server_;
};

}  // namespace zentu::tools::testing
