// A fresh database with the reference schema in a new temporary folder, for
// tests of every module; the folder goes with the object.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "db/schema.h"

namespace zentu::db::testing {

class TempDatabase {
 public:
  // The folder is named after `purpose`; the database file is `fileName` in it.
  // Memory-backed (/dev/shm) when the machine has it: the engines commit every
  // statement on its own, and a disk sync each would dominate a test's time.
  explicit TempDatabase(const std::string& purpose = "db", const std::string& fileName = "zentu.db") {
    std::string pattern =
        std::string(access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp") + "/zentu-" + purpose + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), pattern);
    folder_ = pattern;
    path_ = folder_ + "/" + fileName;
    createSchema(path_);
  }
  ~TempDatabase() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TempDatabase(const TempDatabase&) = delete;
  TempDatabase& operator=(const TempDatabase&) = delete;

  const std::string& folder() const { return folder_; }
  const std::string& path() const { return path_; }
  std::string connectionString() const { return connectionStringFor(path_); }

 private:
  std::string folder_, path_;
};

}  // namespace zentu::db::testing
