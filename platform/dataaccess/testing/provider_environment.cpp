// Linked into every database test program: a run on PostgreSQL without a
// server skips every case instead of testing SQLite a second time.
#include <gtest/gtest.h>

#include "platform/dataaccess/testing/scratch_database.h"

namespace {

class ProviderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    using namespace zentu::dataaccess::testing;
    if (testsUsePostgres() && postgresServer().empty())
      GTEST_SKIP() << "no PostgreSQL server: ZENTU_TEST_POSTGRES names none";
  }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new ProviderEnvironment);

}  // namespace
