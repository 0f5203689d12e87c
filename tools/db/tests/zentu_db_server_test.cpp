// zentu-db init on a server: the schema and the sample are one transaction, so
// an init that fails anywhere leaves the database as it was and a second init
// then works. (On a file the same holds: Tool.FailedInitLeavesNoDatabaseBehind.)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/dataaccess/connection.h"
#include "platform/dataaccess/connection_string.h"
#include "platform/dataaccess/testing/scratch_database.h"

namespace {

using zentu::dataaccess::Connection;
using zentu::dataaccess::openConnection;
using zentu::dataaccess::testing::ScratchDatabase;
using zentu::dataaccess::testing::postgresServer;

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

long number(Connection& connection, const std::string& sql) {
  auto rows = connection.query(sql);
  return rows->rowCount() ? static_cast<long>(rows->field(0).integer) : 0;
}

class ServerInit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!scratch_.onServer()) GTEST_SKIP() << "a server's case; on a file see Tool.FailedInitLeavesNoDatabaseBehind";
    // A name of its own on the server, so that the test finds the tool's session.
    application_ = "zentu-db-init-" + std::to_string(getpid());
    connectionString_ = scratch_.connectionString() + "&application_name=" + application_;
    watcher_ = openConnection(postgresServer());
  }

  // Runs zentu-db init with `arguments` while `watch` is called every few
  // milliseconds until the tool ends; the tool's exit status.
  int init(const std::string& arguments, const std::function<void()>& watch = [] {}) {
    std::atomic<bool> ended{false};
    int status = -1;
    std::thread tool([&] {
      status = std::system((quote(ZENTU_DB_TOOL) + " init " + quote(connectionString_) + " " + arguments + " 2>" +
                            quote(scratch_.folder() + "/stderr"))
                               .c_str());
      ended = true;
    });
    while (!ended) {
      watch();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tool.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string standardError() const {
    std::ifstream in(scratch_.folder() + "/stderr");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Tables, views, sequences and functions in the test's schema.
  long objects() {
    auto schema = scratch_.connectionString().substr(scratch_.connectionString().find("search_path%3D") + 14);
    return number(*watcher_, "select count(*) from pg_class c join pg_namespace n on n.oid=c.relnamespace where "
                             "n.nspname='" + schema + "'") +
           number(*watcher_, "select count(*) from pg_proc p join pg_namespace n on n.oid=p.pronamespace where "
                             "n.nspname='" + schema + "'");
  }
  std::string server() const {
    return zentu::dataaccess::describeTarget(zentu::dataaccess::parseConnectionString(connectionString_));
  }

  ScratchDatabase scratch_{"init"};
  std::string application_, connectionString_;
  std::unique_ptr<Connection> watcher_;
};

TEST_F(ServerInit, AConnectionLostDuringTheSampleLeavesNoSchemaBehind) {
  // The session is ended from outside (as an administrator or a server
  // restart ends it) once the sample's rows are going in, the schema before them.
  bool cut = false;
  const int status = init("--sample 1000 --punches", [&] {
    if (cut) return;
    cut = number(*watcher_, "select count(pg_terminate_backend(pid)) from pg_stat_activity where application_name='" +
                                application_ + "' and query ilike 'insert%'") > 0;
  });
  ASSERT_TRUE(cut) << "the init ended before its sample began";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(standardError(), "zentu-db: Connection to PostgreSQL server " + server() +
                                 " lost: terminating connection due to administrator command (SQLSTATE 57P01)\n");
  EXPECT_EQ(objects(), 0);

  // Nothing was left in the way of the next init.
  ASSERT_EQ(init("--sample 30"), 0) << standardError();
  auto database = openConnection(scratch_.connectionString());
  EXPECT_EQ(number(*database, "select count(*) from SYS_EMPLOYEE"), 30);
}

TEST_F(ServerInit, AConflictingObjectStopsTheSchemaAndLeavesOnlyItself) {
  openConnection(scratch_.connectionString())->execute("create table XJ_TASK(note text)");
  const long before = objects();
  EXPECT_EQ(init("--sample 5"), 1);
  EXPECT_EQ(standardError(), "zentu-db: Creating the schema on PostgreSQL server " + server() +
                                 ": relation \"xj_task\" already exists (SQLSTATE 42P07)\n");
  EXPECT_EQ(objects(), before);
}

}  // namespace
