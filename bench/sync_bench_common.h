// Shared ground of the synchronisation benchmarks: a fresh database with the
// reference schema in a temporary folder, removed again at the end.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/oledb2.h"
#include "db/schema.h"

namespace zentu::bench {

class BenchDatabase {
 public:
  BenchDatabase() {
    char pattern[] = "/tmp/zentu-sync-bench-XXXXXX";
    folder_ = mkdtemp(pattern);
    const std::string path = folder_ + "/bench.db";
    db::createSchema(path);
    connectionString_ = db::connectionStringFor(path);
    database_.Open(connectionString_);
  }
  ~BenchDatabase() {
    database_.Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& connectionString() const { return connectionString_; }
  oledb2::CADODatabase& database() { return database_; }

 private:
  std::string folder_;
  std::string connectionString_;
  oledb2::CADODatabase database_;
};

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace zentu::bench
