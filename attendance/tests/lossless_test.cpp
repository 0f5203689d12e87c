// Runs that meet a failing statement, a busy database or another run: every
// punch stays exactly once across KAOQ_SKSJ and KAOQ_DATA, and an employee's
// results are the old ones or the new ones, never a mixture.
#include <chrono>
#include <thread>

#include "attendance/attendance_run.h"
#include "attendance/tests/attendance_fixture.h"
#include "db/transaction.h"
#include "platform/common/strprintf.h"

namespace zentu::attendance::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMonday = "2024-06-03";
constexpr const char* kTuesday = "2024-06-04";

class LosslessTest : public AttendanceDbTest {
 protected:
  void SetUp() override {
    AttendanceDbTest::SetUp();
    setFixedHoursSettings();
    addEmployee(1, "1001");
    addEmployee(2, "1002");
    for (const char* card : {"1001", "1002"})
      for (const char* day : {kMonday, kTuesday}) {
        addNewPunch(card, day, "07:58");
        addNewPunch(card, day, "17:02");
      }
  }

  // Every punch, wherever it is now, once per place it appears.
  std::vector<std::string> punchesEverywhere() {
    return snapshot("select gzkh,date8,time8 from KAOQ_SKSJ union all select gzkh,date8,time8 from KAOQ_DATA "
                    "order by 1,2,3");
  }
};

TEST_F(LosslessTest, AFailingImportStatementMovesNothingAndFailsTheRun) {
  if (files_->onServer()) GTEST_SKIP() << "the faults are SQLite triggers and SQLite's busy wait";
  struct Case {
    const char* name;
    const char* fault;
  } cases[] = {
      {"copy fails", "create trigger fault before insert on KAOQ_DATA begin select raise(abort,'no room'); end"},
      {"delete fails", "create trigger fault before delete on KAOQ_SKSJ begin select raise(abort,'no room'); end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = punchesEverywhere();
    exec(c.fault);
    EXPECT_EQ(runFixedHours(kMonday, kTuesday), state::kQueryFailed);
    EXPECT_EQ(count("select count(*) from KAOQ_SKSJ"), 8);
    EXPECT_EQ(count("select count(*) from KAOQ_DATA"), 0);
    EXPECT_EQ(count("select count(*) from kaoq_result"), 0);
    exec("drop trigger fault");
    EXPECT_EQ(punchesEverywhere(), before);
  }
  // Once the fault is gone every punch moves, once.
  ASSERT_EQ(runFixedHours(kMonday, kTuesday), state::kDone);
  EXPECT_EQ(count("select count(*) from KAOQ_SKSJ"), 0);
  EXPECT_EQ(count("select count(*) from KAOQ_DATA"), 8);
}

TEST_F(LosslessTest, TheImportWaitsForABusyDatabaseAndFailsOnlyPastTheBusyTimeout) {
  if (files_->onServer()) GTEST_SKIP() << "the faults are SQLite triggers and SQLite's busy wait";
  connectionString_ += ";Busy Timeout=1";
  oledb2::CADODatabase holder;
  holder.Open(connectionString_);

  // Held past the run's one second: the run fails and nothing moves.
  holder.BeginTrans();
  EXPECT_EQ(runFixedHours(kMonday, kTuesday), state::kQueryFailed);
  holder.RollbackTrans();
  EXPECT_EQ(count("select count(*) from KAOQ_SKSJ"), 8);
  EXPECT_EQ(count("select count(*) from KAOQ_DATA"), 0);

  // Released within it: the run waits, then imports and evaluates everything.
  holder.BeginTrans();
  std::thread release([&] {
    std::this_thread::sleep_for(300ms);
    holder.RollbackTrans();
  });
  EXPECT_EQ(runFixedHours(kMonday, kTuesday), state::kDone);
  release.join();
  EXPECT_EQ(count("select count(*) from KAOQ_SKSJ"), 0);
  EXPECT_EQ(count("select count(*) from KAOQ_DATA"), 8);
  EXPECT_EQ(count("select count(*) from kaoq_result"), 4);
}

TEST_F(LosslessTest, AnEmployeeWhoseEvaluationFailsKeepsTheOldResults) {
  if (files_->onServer()) GTEST_SKIP() << "the faults are SQLite triggers and SQLite's busy wait";
  ASSERT_EQ(runFixedHours(kMonday, kTuesday), state::kDone);
  // The second run would see different punches: late arrivals on both days.
  exec("delete from KAOQ_DATA");
  for (const char* card : {"1001", "1002"})
    for (const char* day : {kMonday, kTuesday})
      for (const char* time : {"08:20", "17:02"})
        exec(strprintf("insert into KAOQ_DATA(gzkh,date8,time8,type,coding,auto,deal) values('%s',#%s#,'%s',1,7,1,0)",
                       card, day, time));
  const auto firstResults = results();

  struct Case {
    const char* name;
    const char* fault;  // hits employee 2 on the second day only
  } cases[] = {
      {"result row", "create trigger fault before insert on kaoq_result when new.gzbhid=2 and new.stime like "
                     "'2024-06-04%' begin select raise(abort,'no room'); end"},
      {"punch mark", "create trigger fault before update on KAOQ_DATA when new.deal=1 and new.gzkh='1002' and "
                     "new.date8 like '2024-06-04%' begin select raise(abort,'no room'); end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("update KAOQ_DATA set deal=0");
    const auto marksBefore = snapshot("select gzkh,date8,time8,deal from KAOQ_DATA where gzkh='1002' order by 2,3");
    exec(c.fault);
    EXPECT_EQ(runFixedHours(kMonday, kTuesday), state::kQueryFailed);
    exec("drop trigger fault");

    const auto after = results();
    ASSERT_EQ(after.size(), 4u);
    // Employee 1 came first and has the new rows (late on both days) ...
    auto one = result(1, kMonday);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->lateCount, 1);
    // ... employee 2 has exactly the rows and marks of before, both days.
    EXPECT_EQ(std::vector<std::string>(after.begin() + 2, after.end()),
              std::vector<std::string>(firstResults.begin() + 2, firstResults.end()));
    EXPECT_EQ(snapshot("select gzkh,date8,time8,deal from KAOQ_DATA where gzkh='1002' order by 2,3"), marksBefore);
  }
}

TEST_F(LosslessTest, ARunRefusedByAnotherHolderOfTheLockChangesNothing) {
  oledb2::CADODatabase other;
  other.Open(connectionString_);
  {
    zentu::db::RunLock elsewhere(other, zentu::db::kAttendanceRunLock);
    ASSERT_TRUE(elsewhere.held());
    EXPECT_EQ(runFixedHours(kMonday, kTuesday), state::kRunLocked);
    EXPECT_EQ(runShift(kMonday, kTuesday), state::kRunLocked);
    EXPECT_EQ(count("select count(*) from KAOQ_SKSJ"), 8);
    EXPECT_EQ(count("select count(*) from kaoq_result"), 0);

    // Another kind of run is not in the way.
    zentu::db::RunLock patrol(*db_, zentu::db::kPatrolRunLock);
    EXPECT_TRUE(patrol.held());
  }
  EXPECT_EQ(runFixedHours(kMonday, kTuesday), state::kDone);
  EXPECT_EQ(count("select count(*) from kaoq_result"), 4);
}

}  // namespace
}  // namespace zentu::attendance::testing
