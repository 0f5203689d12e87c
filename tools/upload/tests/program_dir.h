// A throw-away program directory with the database where the tool expects it.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "db/oledb2.h"
#include "db/schema.h"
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
    const std::string file = extractionDatabasePath(dir_);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    zentu::db::createSchema(file);
    oledb2::CADODatabase db;
    db.Open(zentu::db::connectionStringFor(file));
    int key = 1;
    for (const auto& [coding, client, server] : controllers)
      db.Execute("insert into MJ_HARDWARE_MJKZQCS (mjkzqbh, coding, client_ip, server_ip) values (" +
                 std::to_string(key++) + ", " + coding + ", '" + client + "', '" + server + "')");
    db.Close();
  }
  void execute(const std::string& sql) {
    oledb2::CADODatabase db;
    db.Open(zentu::db::connectionStringFor(extractionDatabasePath(dir_)));
    db.Execute(sql);
  }

  std::string read(const std::string& name) const {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ + name); }

 private:
  std::string dir_;
};

}  // namespace zentu::tools::testing
