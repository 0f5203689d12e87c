// A fresh database with the reference schema in a temporary folder, removed
// with the fixture.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "db/schema.h"

namespace zentu::db::testing {

class TempDatabase {
 public:
  TempDatabase() {
    char pattern[] = "/tmp/zentu-db-XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/zentu.db";
    createSchema(path_);
  }
  ~TempDatabase() { std::filesystem::remove_all(dir_); }
  const std::string& path() const { return path_; }
  std::string connectionString() const { return connectionStringFor(path_); }

 private:
  std::string dir_, path_;
};

}  // namespace zentu::db::testing
