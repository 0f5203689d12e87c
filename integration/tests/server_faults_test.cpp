// A database server's faults, seen by the site's jobs: a connection lost in the
// middle of a record collection, an attendance run or a patrol run, and a
// server that is down, refuses the login or holds no schema. Each job ends
// with its failure code and a log line naming the server and PostgreSQL's
// message; nothing half-written stays behind; the next job completes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "integration/tests/site.h"
#include "platform/common/strprintf.h"
#include "platform/common/testing/log_capture.h"
#include "platform/dataaccess/connection_string.h"
#include "platform/dataaccess/testing/scratch_database.h"

namespace zentu::integration {
namespace {

std::string serverOf(const std::string& connectionString) {
  return dataaccess::describeTarget(dataaccess::parseConnectionString(connectionString));
}

class ServerFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dataaccess::testing::testsUsePostgres()) GTEST_SKIP() << "faults of a database server";
  }
};

// Ends the session of whoever writes a row into `table` while `condition`
// holds, as an administrator's pg_terminate_backend or a server restart would:
// the job's connection is gone between two of its statements.
void cutTheConnectionWhen(Site& site, const std::string& table, const std::string& condition) {
  site.runScript("create function zentu_test_cut() returns trigger language plpgsql as $$ begin if " + condition +
                 " then perform pg_terminate_backend(pg_backend_pid()); end if; return new; end $$; "
                 "create trigger zentu_test_cut before insert on " + table +
                 " for each row execute function zentu_test_cut()");
}

void mendTheConnection(Site& site, const std::string& table) {
  site.runScript("drop trigger zentu_test_cut on " + table + "; drop function zentu_test_cut()");
}

TEST_F(ServerFaults, AConnectionLostMidJobFailsTheJobWritesNoHalfAndTheNextJobCompletes) {
  // What the three jobs leave when nothing goes wrong.
  Site reference;
  reference.seed();
  {
    ServedController controller;
    ASSERT_NE(controller.port(), 0);
    Jobs jobs(reference.connectionString(), controller.port());
    ASSERT_EQ(jobs.collect(), "done");
    ASSERT_EQ(jobs.attend(), "done");
    ASSERT_EQ(jobs.patrol(), "done");
  }

  Site site;
  site.seed();
  ServedController controller;
  ASSERT_NE(controller.port(), 0);
  Jobs jobs(site.connectionString(), controller.port());
  const std::string lost = "Connection to PostgreSQL server " + serverOf(site.connectionString()) +
                           " lost: terminating connection due to administrator command (SQLSTATE 57P01)";

  struct Case {
    const char* job;
    std::function<std::string()> run;
    std::string failure;
    const char* table;
    const char* condition;
    // Counts after the failed job: whole groups, employees and days only.
    std::vector<std::pair<std::string, long>> afterwards;
  } cases[] = {
      // A group of four records is stored with its punches in one
      // transaction; the cut comes at the first row of the third group.
      {"collection", [&] { return jobs.collect(); }, "state -7", "mj_record_sksj",
       "(select count(*) from mj_record_sksj where mjjbh=200) >= 8",
       {{"select count(*) from MJ_RECORD_SKSJ where mjjbh=200", 8},
        {"select count(*) from KAOQ_SKSJ where date8<#2024-03-01#", 8}}},
      // An employee's days are one transaction; the cut comes at employee 5's first.
      {"attendance", [&] { return jobs.attend(); }, "state -4", "kaoq_result", "new.gzbhid = 5",
       {{"select count(*) from kaoq_result where gzbhid=5", 0},
        {"select count(*) from (select gzbhid from kaoq_result group by gzbhid having count(*)<>5) as partial", 0}}},
      // A card holder's day is one transaction; the cut comes at its second checkpoint.
      {"patrol", [&] { return jobs.patrol(); }, "outcome -1", "xj_result",
       "new.gzbhid = 3 and new.begindate = timestamp '2024-03-06' and new.linelistid = 2",
       {{"select count(*) from XJ_RESULT where gzbhid=3 and begindate=#2024-03-06#", 0},
        {"select count(*) from MJ_RECORD_SKSJ where gzbhid=3 and xjdeal<>0 and date_time>=#2024-03-06# and "
         "date_time<#2024-03-07#",
         0},
        {"select count(*) from (select gzbhid,begindate from XJ_RESULT group by gzbhid,begindate having "
         "count(*)<>3) as partial",
         0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    testing::LogCapture log("error");
    cutTheConnectionWhen(site, c.table, c.condition);
    EXPECT_EQ(c.run(), c.failure);
    EXPECT_NE(log.text().find(lost), std::string::npos) << log.text();
    for (const auto& [query, count] : c.afterwards) EXPECT_EQ(site.number(query), count) << query;

    mendTheConnection(site, c.table);
    EXPECT_EQ(c.run(), "done") << log.text();
  }
  EXPECT_EQ(controller.readPointer(), static_cast<size_t>(kCollected));
  // Every record collected once, every employee and card holder's day evaluated
  // as in a run that met no fault.
  EXPECT_EQ(site.state(), reference.state());
}

TEST_F(ServerFaults, ADownServerARefusedLoginAndADatabaseWithoutSchemaFailEveryJob) {
  dataaccess::testing::ScratchDatabase empty("no-schema");
  const std::string server = dataaccess::testing::postgresServer();
  // No server listens in a folder of the test's own.
  const std::string down = "postgresql:///zentu?host=" + empty.folder() + "&port=5999";
  const std::regex user("user=[^&]*");
  std::string stranger = std::regex_replace(server, user, "user=zentu_nobody");
  if (stranger == server) stranger += (server.find('?') == std::string::npos ? "?" : "&") + std::string("user=zentu_nobody");

  struct Case {
    const char* name;
    std::string connectionString;
    std::string message;  // PostgreSQL's, in the log line with the server's name
    std::string attendanceFailure;
  } cases[] = {
      {"server down", down, "No such file or directory", "state -1"},
      {"login refused", stranger, "role \"zentu_nobody\" does not exist", "state -1"},
      {"no schema", empty.connectionString(), "does not exist (SQLSTATE 42P01)", "state -4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Jobs jobs(c.connectionString, 9);
    const std::string named = "PostgreSQL server " + serverOf(c.connectionString);
    struct Job {
      const char* name;
      std::string outcome, failure;
    } outcomes[] = {
        {"collection", "", "state -7"}, {"attendance", "", c.attendanceFailure}, {"patrol", "", "outcome -1"}};
    for (Job& job : outcomes) {
      SCOPED_TRACE(job.name);
      testing::LogCapture log("error");
      job.outcome = job.name == std::string("collection") ? jobs.collect()
                    : job.name == std::string("attendance") ? jobs.attend()
                                                            : jobs.patrol();
      EXPECT_EQ(job.outcome, job.failure);
      // One line holds both.
      bool found = false;
      std::istringstream lines(log.text());
      for (std::string line; std::getline(lines, line);)
        found = found || (line.find(named) != std::string::npos && line.find(c.message) != std::string::npos);
      EXPECT_TRUE(found) << log.text();
    }
  }
}

}  // namespace
}  // namespace zentu::integration
