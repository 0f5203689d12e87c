// Attendance runs in processes of their own: killed at any moment, or two at
// once on one database. Its own test program, so that nothing else runs in the
// process when it forks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "attendance/attendance_run.h"
#include "db/testing/temp_database.h"
#include "platform/common/strprintf.h"

namespace zentu::attendance {
namespace {

using namespace std::chrono_literals;

constexpr int kEmployees = 40;
constexpr int kDays = 5;  // Monday to Friday
constexpr int kPunches = 20000;
constexpr const char* kFirstDay = "2024-06-03";
constexpr const char* kLastDay = "2024-06-07";

class AttendanceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(files_.path().c_str(), &db_), SQLITE_OK);
    sqlite3_busy_timeout(db_, 30000);
    sql("insert into kaoq_zcb(ltime,ltime1,ktime1,etime,etime1,ktime2,atime,num,mbegintime,mendtime,abegintime,"
        "aendtime,begintime,endtime) values(5,30,0.5,5,30,0.5,30,2,'08:00','12:00','13:00','17:00','08:00','17:00')");
    sql(strprintf("with recursive n(i) as (select 1 union all select i+1 from n where i<%d) "
                  "insert into SYS_EMPLOYEE(id,kh,bh,xm,bmid) select i, 1000+i, 'E'||i, 'n'||i, 1 from n",
                  kEmployees));
  }
  void TearDown() override { sqlite3_close(db_); }

  void sql(const std::string& text) {
    char* message = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      ADD_FAILURE() << text << "\n" << (message ? message : "");
      sqlite3_free(message);
    }
  }
  long number(const std::string& text) {
    sqlite3_stmt* stmt = nullptr;
    long value = -1;
    if (sqlite3_prepare_v2(db_, text.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
  }

  // Every employee's punches of the week waiting for import, each with a
  // picfile of its own so that it can be followed; nothing imported or
  // evaluated yet. A killed run's lock stays behind: the next run takes it
  // over, since its holder is known dead.
  void freshWeek() {
    sql("delete from KAOQ_SKSJ; delete from KAOQ_DATA; delete from kaoq_result");
    sql(strprintf("with recursive n(i) as (select 0 union all select i+1 from n where i<%d) "
                  "insert into KAOQ_SKSJ(gzkh,date8,time8,type,coding,picfile) "
                  "select 1001+i%%%d, date('%s','+'||(i/%d%%%d)||' days')||' 00:00:00', "
                  "printf('%%02d:%%02d', 6+i%%13, i%%60), 1, 7, 'p'||i from n",
                  kPunches - 1, kEmployees, kFirstDay, kEmployees, kDays));
  }

  // Each punch exactly once across the two tables, and no employee-day twice.
  void expectNothingLostOrDoubled() {
    const char* everywhere = "(select picfile from KAOQ_SKSJ union all select picfile from KAOQ_DATA)";
    EXPECT_EQ(number(std::string("select count(*) from ") + everywhere), kPunches);
    EXPECT_EQ(number(std::string("select count(distinct picfile) from ") + everywhere), kPunches);
    EXPECT_EQ(number("select count(*) from kaoq_result"),
              number("select count(*) from (select distinct gzbhid, stime from kaoq_result)"));
  }

  RunParameters week(const std::string& employeeNo = "") const {
    return makeRunParameters(employeeNo, "", 0, kFirstDay, kLastDay, 0, files_.connectionString());
  }

  // A child process that runs attendance and exits with 0 for 1000, 6 when
  // refused by the run lock, 1 for anything else. Its connections know the SQL
  // function zentu_die(), which kills the process on the spot: a trigger that
  // calls it puts a kill at an exact point of the run.
  pid_t startRun(const RunParameters& p) {
    pid_t child = fork();
    if (child == 0) {
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(&registerDie));
      const int16_t state = runAttendance(RunKind::FixedHours, p, defaultLanguageStrings(RunKind::FixedHours));
      _exit(state == state::kDone ? 0 : state == state::kRunLocked ? 6 : 1);
    }
    return child;
  }
  static int registerDie(sqlite3* db, char**, const void*) {
    return sqlite3_create_function(
        db, "zentu_die", 0, SQLITE_UTF8, nullptr, [](sqlite3_context*, int, sqlite3_value**) { raise(SIGKILL); },
        nullptr, nullptr);
  }
  static int exitCodeOf(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  db::testing::TempDatabase files_{"attendance-process", "kaoqin.db"};
  sqlite3* db_ = nullptr;
};

TEST_F(AttendanceProcessTest, AKillAtAnExactPointLeavesEveryPunchExactlyOnce) {
  struct Case {
    const char* name;
    const char* trigger;
  } cases[] = {
      {"as the copy begins", "before insert on KAOQ_DATA"},
      {"between the copy and the delete", "before delete on KAOQ_SKSJ"},
      {"halfway through the delete", "after delete on KAOQ_SKSJ when old.picfile='p10000'"},
      {"halfway through an employee", "before insert on kaoq_result when new.gzbhid=20 and new.stime like '2024-06-05%'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshWeek();
    sql(std::string("create trigger die ") + c.trigger + " begin select zentu_die(); end");
    int status = 0;
    waitpid(startRun(week()), &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";
    sql("drop trigger die");
    expectNothingLostOrDoubled();
    // Employees are whole: all five days or none.
    EXPECT_EQ(number("select count(*) from (select gzbhid from kaoq_result group by gzbhid having count(*)<>5)"), 0);
  }
}

TEST_F(AttendanceProcessTest, AKillAtAnyMomentLeavesEveryPunchExactlyOnce) {
  // How long the part of a run up to the end of the import takes here: a run
  // that selects nobody does only that.
  freshWeek();
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(exitCodeOf(startRun(week("nobody"))), 0);
  const auto importTime = std::chrono::steady_clock::now() - t0;
  ASSERT_EQ(number("select count(*) from KAOQ_DATA"), kPunches);

  // Kills spread over the import and a little past it, into the evaluation.
  constexpr int kKills = 8;
  for (int k = 0; k < kKills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    freshWeek();
    pid_t child = startRun(week());
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(importTime * k * 3 / (2 * kKills));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    expectNothingLostOrDoubled();
  }

  // The next run after a kill, at once, finishes what the killed one left.
  ASSERT_EQ(exitCodeOf(startRun(week())), 0);
  expectNothingLostOrDoubled();
  EXPECT_EQ(number("select count(*) from KAOQ_SKSJ"), 0);
  EXPECT_EQ(number("select count(*) from kaoq_result"), kEmployees * kDays);
}

TEST_F(AttendanceProcessTest, TwoProcessesAtOnceNeverBothRunOverTheData) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    freshWeek();
    pid_t first = startRun(week()), second = startRun(week());
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const int a = exitCodeOf(first), b = exitCodeOf(second);
    // Each finished (perhaps one after the other) or was refused while the
    // other held the lock; at least one finished.
    EXPECT_TRUE((a == 0 || a == 6) && (b == 0 || b == 6)) << a << " " << b;
    EXPECT_TRUE(a == 0 || b == 0) << a << " " << b;
    expectNothingLostOrDoubled();
    EXPECT_EQ(number("select count(*) from KAOQ_SKSJ"), 0);
    EXPECT_EQ(number("select count(*) from kaoq_result"), kEmployees * kDays);
  }
}

}  // namespace
}  // namespace zentu::attendance
