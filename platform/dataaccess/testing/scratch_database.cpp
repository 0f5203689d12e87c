#include "platform/dataaccess/testing/scratch_database.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/common/testing/temp_folder.h"
#include "platform/dataaccess/connection.h"

namespace zentu::dataaccess::testing {

bool testsUsePostgres() {
  const char* provider = std::getenv("ZENTU_TEST_PROVIDER");
  return provider && strcasecmp(provider, "postgresql") == 0;
}

std::string postgresServer() {
  const char* url = std::getenv("ZENTU_TEST_POSTGRES");
  return url ? url : "";
}

ScratchDatabase::ScratchDatabase(const std::string& purpose, const std::string& fileName) {
  // Memory-backed when the machine has it (see fastTempParent).
  folder_ = zentu::testing::makeUniqueFolder(zentu::testing::fastTempParent(), "zentu-" + purpose);
  if (!testsUsePostgres()) {
    location_ = folder_ + "/" + fileName;
    connectionString_ = "Provider=SQLite;Data Source=" + location_;
    return;
  }
  static std::atomic<int> counter{0};
  schema_ = "zentu_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  const std::string server = postgresServer();
  openConnection(server)->execute("drop schema if exists " + schema_ + " cascade; create schema " + schema_);
  // The schema comes first in the search path: the test's tables and the
  // dialect's functions are created in it and found there.
  connectionString_ = server + (server.find('?') == std::string::npos ? "?" : "&") +
                      "options=-csearch_path%3D" + schema_;
  location_ = connectionString_;
}

ScratchDatabase::~ScratchDatabase() {
  if (onServer()) {
    try {
      openConnection(postgresServer())->execute("drop schema if exists " + schema_ + " cascade");
    } catch (...) {
      // A server gone at the end of a test leaves nothing of ours behind either.
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace zentu::dataaccess::testing
