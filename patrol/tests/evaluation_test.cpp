/*
 * End-to-end tests of evaluatePatrol against a fixture database. Each test builds configuration,
 * patrol users, lines, checkpoints, tasks and punches through PatrolDb, runs one evaluation on the
 * test thread through runPatrol, then reads the XJ_RESULT rows and the xjdeal mark of each punch.
 * Together they pin down how expected times accumulate and wrap, how a punch is scored against the
 * on-time and lost windows, which punch a checkpoint takes and marks, and how free days, reruns,
 * filters and empty runs behave. They also check that a database error or a held run lock leaves
 * rows as they were.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "db/transaction.h"
#include "patrol/evaluation.h"
#include "patrol/tests/patrol_fixture.h"
#include "platform/common/testing/log_capture.h"
#include "platform/common/testing/temp_folder.h"

using namespace zentu::patrol;
using patrol_test::localNowText;
using patrol_test::PatrolDb;
using patrol_test::ResultRow;

namespace {

// Calls evaluatePatrol directly with a fresh state, bypassing startRun and its worker, so the
// outcome is returned synchronously and no process-wide run is involved.
RunOutcome runPatrol(PatrolDb& db, int employee, int department, const std::string& start, const std::string& end) {
  std::atomic<int32_t> state{0};
  RunParameters p;
  p.employeeId = employee;
  p.departmentId = department;
  p.startDate = start;
  p.endDate = end;
  p.connectionString = db.connectionString();
  return evaluatePatrol(p, state);
}

// Timed line 1 with one checkpoint at controller 11, expected 08:05 each day.
void oneTimedCheckpoint(PatrolDb& db, const std::string& firstDay, const std::string& lastDay) {
  // OnTime 5 and LostTime 30 minutes; the task begin of 08:00 plus the checkpoint timeout of 5
  // gives the expected 08:05.
  db.config(5, 30);
  db.patrolUser(1);
  db.line(1, 0);
  db.checkpoint(1, 1, 11, 5);
  db.task(1, 1, firstDay, lastDay, "08:00", "09:00");
}

}  // namespace

// Expected times are the task begin plus a running sum of timeouts: 08:00 +5 = 08:05, +10 = 08:15,
// +5 = 08:20.
TEST(PatrolEvaluation, TimedCheckpointsAccumulateTheirTimeouts) {
  struct Case {
    const char* begin;
    std::vector<int> timeouts;
    std::vector<const char*> expected;
  } cases[] = {
      {"08:00", {5, 10, 5}, {"08:05:00", "08:15:00", "08:20:00"}},
      {"08:00", {0, 0}, {"08:00:00", "08:00:00"}},
      {"00:10", {-20, 30}, {"23:50:00", "00:20:00"}},  // a negative timeout moves back, wrapping
      {"23:50", {20}, {"00:10:00"}},                   // past midnight wraps into the same day
  };
  for (const auto& c : cases) {
    PatrolDb db;
    db.config(5, 30);
    db.patrolUser(1);
    db.line(1, 0);
    // Checkpoint i+1 sits at controller 11+i, so each row can be matched to its checkpoint below.
    for (size_t i = 0; i < c.timeouts.size(); ++i) db.checkpoint(int(i) + 1, 1, 11 + int(i), c.timeouts[i]);
    db.task(1, 1, "2024-03-04", "2024-03-04", c.begin, "23:59");
    // The run is bracketed by two timestamps so that a missed row's realtime, the moment of
    // evaluation, can be checked to lie between them; the comparison is textual, so both sides
    // must share one layout.
    const std::string before = localNowText();
    ASSERT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-04"), RunOutcome::Completed);
    const std::string after = localNowText();

    std::vector<ResultRow> rows = db.results(1);
    ASSERT_EQ(rows.size(), c.expected.size()) << c.begin;
    // Sorted by linelistid so that row i belongs to checkpoint i+1, whatever order results
    // returns.
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.linelistid < b.linelistid; });
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(std::string(c.begin) + " checkpoint " + std::to_string(i + 1));
      EXPECT_EQ(rows[i].begintime, std::string("2024-03-04 ") + c.expected[i]);
      EXPECT_EQ(rows[i].begindate.substr(0, 10), "2024-03-04");
      // No punches exist, so every checkpoint is missed (4).
      EXPECT_EQ(rows[i].result, 4);
      EXPECT_EQ(rows[i].lineid, 1);
      EXPECT_EQ(rows[i].mjjbh, 11 + int(i));
      EXPECT_EQ(rows[i].linelistid, int(i) + 1);
      // A missed visit records the moment of evaluation.
      EXPECT_GE(rows[i].realtime, before);
      EXPECT_LE(rows[i].realtime, after);
    }
  }
}

// OnTime 5, LostTime 30. Each case is a fresh database with one punch.
TEST(PatrolEvaluation, ScoresAPunchByItsWindow) {
  // Trace for timed lines with expected 08:05: 08:00 is 5 before, still on time (1); 07:35 is 30
  // before, still early (2); 08:36 is 31 after, beyond LostTime, so missed (4).
  struct Case {
    const char* what;
    int lineType;
    const char* begin;
    const char* end;
    const char* punch;  // on 2024-03-04
    int result;
  } cases[] = {
      // Timed: expected 08:05.
      {"3 after", 0, "08:00", "09:00", "08:08:00", 1},
      {"5 before, edge of on time", 0, "08:00", "09:00", "08:00:00", 1},
      {"20 before", 0, "08:00", "09:00", "07:45:00", 2},
      {"30 before, edge of lost", 0, "08:00", "09:00", "07:35:00", 2},
      {"20 after", 0, "08:00", "09:00", "08:25:00", 3},
      {"6 after", 0, "08:00", "09:00", "08:11:00", 3},
      {"45 after", 0, "08:00", "09:00", "08:50:00", 4},
      {"45 before", 0, "08:00", "09:00", "07:20:00", 4},
      {"31 after", 0, "08:00", "09:00", "08:36:00", 4},
      // Period 08:00 to 09:00.
      {"inside the period", 1, "08:00", "09:00", "08:40:00", 1},
      {"5 before the begin", 1, "08:00", "09:00", "07:55:00", 1},
      {"5 after the end", 1, "08:00", "09:00", "09:05:00", 1},
      {"20 before the begin", 1, "08:00", "09:00", "07:40:00", 2},
      {"10 after the end", 1, "08:00", "09:00", "09:10:00", 4},
      // Period 22:00 to 02:00: the on-time window is empty, so never 1.
      {"at the begin", 1, "22:00", "02:00", "22:00:00", 4},
      {"between the times", 1, "22:00", "02:00", "01:00:00", 4},
      {"20 before the begin", 1, "22:00", "02:00", "21:40:00", 2},
      {"10 after the begin", 1, "22:00", "02:00", "22:10:00", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lineType == 0 ? "timed " : "period ") + c.begin + ": " + c.what);
    PatrolDb db;
    db.config(5, 30);
    db.patrolUser(1);
    db.line(1, c.lineType);
    db.checkpoint(1, 1, 11, 5);
    db.task(1, 1, "2024-03-04", "2024-03-04", c.begin, c.end);
    const std::string punchMoment = std::string("2024-03-04 ") + c.punch;
    // Only this punch's mark is checked; the punch at controller 12 at the same moment must never
    // be taken.
    const int bh = db.punch(1, 11, punchMoment);
    db.punch(1, 12, punchMoment);  // another controller never counts

    ASSERT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-04"), RunOutcome::Completed);
    const std::vector<ResultRow> rows = db.results(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].result, c.result);
    // A punch that was taken (any result but 4) is marked 1; after a miss it stays 0.
    EXPECT_EQ(db.xjdeal(bh), c.result == 4 ? 0 : 1);
    if (c.result != 4) {
      EXPECT_EQ(rows[0].realtime, punchMoment);
    }
    // Timed rows record the expected time as begintime, while period rows record the task's own
    // begin and end.
    if (c.lineType == 0) {
      EXPECT_EQ(rows[0].begintime, "2024-03-04 08:05:00");
    } else {
      EXPECT_EQ(rows[0].begintime, std::string("2024-03-04 ") + c.begin + ":00");
      EXPECT_EQ(rows[0].endtime, std::string("2024-03-04 ") + c.end + ":00");
    }
  }
}

// Trace: 08:02 and 08:08 are each 3 minutes from 08:05, and 08:06 is 1 minute away, so 08:06 is
// taken. The earlier 08:02 is marked too, while 08:08 stays free for later checkpoints.
TEST(PatrolEvaluation, TakesTheNearerOnTimePunchAndUsesUpEarlierOnes) {
  PatrolDb db;
  oneTimedCheckpoint(db, "2024-03-04", "2024-03-04");
  const int early = db.punch(1, 11, "2024-03-04 08:02:00");   // 3 minutes from 08:05
  const int nearer = db.punch(1, 11, "2024-03-04 08:06:00");  // 1 minute
  const int later = db.punch(1, 11, "2024-03-04 08:08:00");   // 3 minutes
  ASSERT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-04"), RunOutcome::Completed);
  const auto rows = db.results(1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].result, 1);
  EXPECT_EQ(rows[0].realtime, "2024-03-04 08:06:00");
  EXPECT_EQ(db.xjdeal(early), 1);
  EXPECT_EQ(db.xjdeal(nearer), 1);
  EXPECT_EQ(db.xjdeal(later), 0);
}

// Two checkpoints at the same controller, expected 08:05 and 08:06.
TEST(PatrolEvaluation, APunchServesOneCheckpointOnly) {
  // The expected times are 08:05 and 08:05+1 = 08:06. A lone 08:05 punch goes to the first
  // checkpoint and leaves the second missed; an added 08:07 punch is 1 minute from 08:06 and is on
  // time.
  struct Case {
    std::vector<const char*> punches;
    int secondResult;
    const char* secondRealtime;
  } cases[] = {
      {{"08:05:00"}, 4, nullptr},
      {{"08:05:00", "08:07:00"}, 1, "2024-03-04 08:07:00"},
  };
  for (const auto& c : cases) {
    PatrolDb db;
    db.config(5, 30);
    db.patrolUser(1);
    db.line(1, 0);
    db.checkpoint(1, 1, 11, 5);
    db.checkpoint(2, 1, 11, 1);
    db.task(1, 1, "2024-03-04", "2024-03-04", "08:00", "09:00");
    for (const char* p : c.punches) db.punch(1, 11, std::string("2024-03-04 ") + p);
    ASSERT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-04"), RunOutcome::Completed);
    const auto rows = db.results(1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].linelistid, 1);
    EXPECT_EQ(rows[0].result, 1);
    EXPECT_EQ(rows[0].realtime, "2024-03-04 08:05:00");
    EXPECT_EQ(rows[1].result, c.secondResult);
    if (c.secondRealtime) {
      EXPECT_EQ(rows[1].realtime, c.secondRealtime);
    }
  }
}

// A negative OnTime widens the late window backwards: the punch it takes, 8
// minutes before a midnight checkpoint, is still marked, so the next checkpoint
// at the same controller cannot take it again.
TEST(PatrolEvaluation, ANegativeOnTimeStillMarksThePunchItTook) {
  // OnTime -10 with LostTime 5. Checkpoint 1 expects 00:00 of 2024-03-04 and scores the punch 8
  // minutes before it as late (3). Checkpoint 2, with timeout 0, expects the same moment but finds
  // the punch marked and is missed.
  PatrolDb db;
  db.config(-10, 5);
  db.patrolUser(1);
  db.line(1, 0);
  db.checkpoint(1, 1, 11, 5);  // 23:55 + 5 wraps to 00:00 of the same day
  db.checkpoint(2, 1, 11, 0);
  db.task(1, 1, "2024-03-04", "2024-03-04", "23:55", "23:59");
  db.punch(1, 11, "2024-03-03 23:52:00");
  ASSERT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-04"), RunOutcome::Completed);
  const auto rows = db.results(1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].result, 3);
  EXPECT_EQ(rows[0].realtime, "2024-03-03 23:52:00");
  EXPECT_EQ(rows[1].result, 4);
}

TEST(PatrolEvaluation, AFreeDayGivesOnlyTheFreeRow) {
  PatrolDb db;
  oneTimedCheckpoint(db, "2024-03-01", "2024-03-03");
  db.task(1, 0, "2024-03-02", "2024-03-02", "07:30", "18:00");
  db.punch(1, 11, "2024-03-02 08:05:00");
  ASSERT_EQ(runPatrol(db, 0, 0, "2024-03-01", "2024-03-03"), RunOutcome::Completed);
  const auto rows = db.results(1);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].begindate.substr(0, 10), "2024-03-01");
  EXPECT_EQ(rows[0].linelistid, 1);
  EXPECT_EQ(rows[1].begindate.substr(0, 10), "2024-03-02");
  EXPECT_EQ(rows[1].result, 0);
  EXPECT_EQ(rows[1].begintime, "2024-03-02 07:30:00");
  EXPECT_EQ(rows[1].lineid, 0);
  EXPECT_EQ(rows[1].mjjbh, 0);
  // Even the free row carries a realtime.
  EXPECT_FALSE(rows[1].realtime.empty());
  EXPECT_EQ(rows[2].begindate.substr(0, 10), "2024-03-03");
  EXPECT_EQ(rows[2].linelistid, 1);
}

// Trace: 08:06 is 1 minute after 08:05 (1) and 07:50 is 15 before (2). The inserted stale row with
// result 4 is replaced, and the second run takes the same punches, which the first run has already
// marked, so its rows are identical.
TEST(PatrolEvaluation, ARerunReplacesTheRowsOfItsDays) {
  PatrolDb db;
  oneTimedCheckpoint(db, "2024-03-04", "2024-03-05");
  const int first = db.punch(1, 11, "2024-03-04 08:06:00");
  const int second = db.punch(1, 11, "2024-03-05 07:50:00");
  // A row of an earlier evaluation of the same day that no longer holds.
  db.exec("insert into XJ_RESULT(gzbhid,begindate,begintime,lineid,mjjbh,linelistid,result) "
          "values(1,'2024-03-04 00:00:00','2024-03-04 08:05:00',1,11,1,4)");
  ASSERT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-05"), RunOutcome::Completed);
  const auto firstRun = db.results(1);
  ASSERT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-05"), RunOutcome::Completed);
  const auto secondRun = db.results(1);

  ASSERT_EQ(secondRun.size(), 2u);
  EXPECT_EQ(secondRun[0].result, 1);
  EXPECT_EQ(secondRun[1].result, 2);
  ASSERT_EQ(firstRun.size(), secondRun.size());
  for (size_t i = 0; i < firstRun.size(); ++i) {
    EXPECT_EQ(firstRun[i].begintime, secondRun[i].begintime);
    EXPECT_EQ(firstRun[i].realtime, secondRun[i].realtime);
    EXPECT_EQ(firstRun[i].result, secondRun[i].result);
  }
  EXPECT_EQ(db.xjdeal(first), 1);
  EXPECT_EQ(db.xjdeal(second), 1);
}

// A filter at 0 or below selects everyone, so -1/-5 behaves like 0/0. Holder 3 has card "0" and
// holder 4 is not a patrol user, so neither is ever evaluated. Filter 1/2 finds nobody, because
// holder 1 is in department 1. Each holder gets a free-day task, so an evaluated holder shows
// exactly one row.
TEST(PatrolEvaluation, SelectsPatrolUsersWithACardByTheFilters) {
  struct Case {
    int employee, department;
    std::vector<int> evaluated;
  } cases[] = {
      {0, 0, {1, 2}}, {-1, -5, {1, 2}}, {2, 0, {2}}, {0, 2, {2}}, {0, 1, {1}},
      {1, 2, {}},     {3, 0, {}},       {4, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.employee) + "/" + std::to_string(c.department));
    PatrolDb db;
    db.config(5, 30);
    db.patrolUser(1, "", 1);
    db.patrolUser(2, "", 2);
    db.patrolUser(3, "0", 1);  // no card
    db.employee(4, "2004", 1);  // not a patrol user
    for (int holder = 1; holder <= 4; ++holder) db.task(holder, 0, "2024-03-04", "2024-03-04", "08:00", "18:00");
    ASSERT_EQ(runPatrol(db, c.employee, c.department, "2024-03-04", "2024-03-04"), RunOutcome::Completed);
    for (int holder = 1; holder <= 4; ++holder) {
      const bool want = std::find(c.evaluated.begin(), c.evaluated.end(), holder) != c.evaluated.end();
      EXPECT_EQ(db.results(holder).size(), want ? 1u : 0u) << "card holder " << holder;
    }
  }
}

// Runs that end without evaluating anything leave every row as it was.
TEST(PatrolEvaluation, RunsWithNothingToDoWriteNothing) {
  // Missing configuration, an end before the start, and an unparsable start with a past end all
  // give NothingToDo. A holder with card "0" leaves nobody selected, yet the run still counts as
  // Completed.
  struct Case {
    const char* what;
    bool config;
    const char* card;
    const char* start;
    const char* end;
    RunOutcome outcome;
  } cases[] = {
      {"no configuration", false, "", "2024-03-04", "2024-03-04", RunOutcome::NothingToDo},
      {"no card holder", true, "0", "2024-03-04", "2024-03-04", RunOutcome::Completed},
      {"end before start", true, "", "2024-03-05", "2024-03-04", RunOutcome::NothingToDo},
      {"start not a date, end in the past", true, "", "someday", "2001-01-01", RunOutcome::NothingToDo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PatrolDb db;
    if (c.config) db.config(5, 30);
    db.patrolUser(1, c.card);
    db.line(1, 0);
    db.checkpoint(1, 1, 11, 5);
    db.task(1, 1, "2024-03-04", "2024-03-05", "08:00", "09:00");
    // Pre-marked with 1; it must still read 1 afterwards, so an empty run resets no marks.
    const int used = db.punch(1, 11, "2024-03-04 08:05:00", 1);
    db.exec("insert into XJ_RESULT(gzbhid,begindate,begintime,lineid,mjjbh,linelistid,result) "
            "values(1,'2024-03-04 00:00:00','2024-03-04 08:05:00',1,11,1,1)");
    EXPECT_EQ(runPatrol(db, 0, 0, c.start, c.end), c.outcome);
    EXPECT_EQ(db.resultCount(), 1);
    EXPECT_EQ(db.xjdeal(used), 1);
  }
}

// The stale row for that day still disappears, although neither task yields a row: one line has no
// checkpoints and the other does not exist.
TEST(PatrolEvaluation, LinesWithoutCheckpointsGiveNoRows) {
  PatrolDb db;
  db.config(5, 30);
  db.patrolUser(1);
  db.line(2, 0);  // a line without checkpoints; line 9 does not exist
  db.task(1, 2, "2024-03-04", "2024-03-04", "08:00", "09:00");
  db.task(1, 9, "2024-03-04", "2024-03-04", "10:00", "11:00");
  db.exec("insert into XJ_RESULT(gzbhid,begindate,begintime,lineid,mjjbh,linelistid,result) "
          "values(1,'2024-03-04 00:00:00','2024-03-04 08:05:00',2,11,1,1)");
  EXPECT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-04"), RunOutcome::Completed);
  EXPECT_EQ(db.resultCount(), 0);
}

// Evaluating one card holder leaves other card holders' punches and rows, and
// this card holder's punches of other days, as they were.
TEST(PatrolEvaluation, ChangesOnlyTheRunsCardHoldersAndDays) {
  // Only holder 1 is selected. Holder 2's punches keep their marks either way, holder 1's punch of
  // 2024-03-01 lies outside the range and stays free, and holder 2's row survives.
  PatrolDb db;
  oneTimedCheckpoint(db, "2024-03-04", "2024-03-04");
  db.patrolUser(2);
  db.task(2, 1, "2024-03-04", "2024-03-04", "08:00", "09:00");
  const int othersUsed = db.punch(2, 11, "2024-03-04 08:01:00", 1);
  const int othersFree = db.punch(2, 11, "2024-03-04 08:03:00", 0);
  const int ownEarlierDay = db.punch(1, 11, "2024-03-01 08:05:00", 0);
  const int own = db.punch(1, 11, "2024-03-04 08:05:00", 0);
  db.exec("insert into XJ_RESULT(gzbhid,begindate,begintime,lineid,mjjbh,linelistid,result) "
          "values(2,'2024-03-04 00:00:00','2024-03-04 08:05:00',1,11,1,1)");

  ASSERT_EQ(runPatrol(db, 1, 0, "2024-03-04", "2024-03-04"), RunOutcome::Completed);
  EXPECT_EQ(db.xjdeal(own), 1);
  EXPECT_EQ(db.xjdeal(othersUsed), 1);
  EXPECT_EQ(db.xjdeal(othersFree), 0);
  EXPECT_EQ(db.xjdeal(ownEarlierDay), 0);
  EXPECT_EQ(db.results(2).size(), 1u);
}

// The log is sent to a file in a fresh temporary folder so that the error message can be read back
// at the end.
TEST(PatrolEvaluation, ADatabaseErrorStopsTheRunAndLeavesTheDayUnderWayAsItWas) {
  const std::string logFolder =
      zentu::testing::makeUniqueFolder(std::filesystem::temp_directory_path(), "zentu-patrol-log");
  const std::string logPath = logFolder + "/log";
  // putenv keeps the text itself, so it must outlive the setting.
  static std::string setting;
  setting = "ZENTU_LOG=" + logPath;
  // The pointer is kept by the environment, which is why the text lives in a static.
  putenv(setting.data());

  PatrolDb db;
  oneTimedCheckpoint(db, "2024-03-04", "2024-03-06");
  db.patrolUser(2);
  db.task(2, 1, "2024-03-04", "2024-03-06", "08:00", "09:00");
  for (int holder : {1, 2})
    for (const char* day : {"2024-03-04", "2024-03-05", "2024-03-06"})
      db.exec("insert into XJ_RESULT(gzbhid,begindate,begintime,lineid,mjjbh,linelistid,result) values(" +
              std::to_string(holder) + ",'" + day + " 00:00:00','" + day + " 08:05:00',1,11,1,9)");
  // Writing the second day's row of card holder 1 fails.
  if (db.onServer()) {
    // On a server, the function and trigger are written in PL/pgSQL; the other branch uses
    // SQLite's trigger syntax. Both fail only on holder 1's row for 2024-03-05.
    db.exec("create function patrol_fault() returns trigger language plpgsql as $$ begin "
            "if new.gzbhid=1 and new.begindate::date = date '2024-03-05' then raise exception 'disk on fire'; "
            "end if; return new; end $$");
    db.exec("create trigger patrol_fault before insert on XJ_RESULT for each row execute function patrol_fault()");
  } else {
    db.exec("create trigger patrol_fault before insert on XJ_RESULT when new.gzbhid=1 and "
            "new.begindate like '2024-03-05%' begin select raise(abort,'disk on fire'); end");
  }

  // Marked before the run. Because the failing day's transaction is rolled back, this mark is kept
  // exactly as it was, like the day's rows.
  const int markedBefore = db.punch(1, 11, "2024-03-05 08:05:00", 1);
  // Only holder 1 is selected, so holder 2's three rows must stay untouched.
  EXPECT_EQ(runPatrol(db, 1, 0, "2024-03-04", "2024-03-06"), RunOutcome::Failed);
  const auto rows = db.results(1);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].begindate.substr(0, 10), "2024-03-04");  // finished: rewritten
  EXPECT_EQ(rows[0].result, 4);
  EXPECT_EQ(rows[1].begindate.substr(0, 10), "2024-03-05");  // under way: as it was, no half day
  EXPECT_EQ(rows[1].result, 9);
  EXPECT_EQ(db.xjdeal(markedBefore), 1);                     // its punch marks too
  EXPECT_EQ(rows[2].begindate.substr(0, 10), "2024-03-06");  // not reached: untouched
  EXPECT_EQ(rows[2].result, 9);
  EXPECT_EQ(db.results(2).size(), 3u);

  // A connection that does not open fails the same way.
  RunParameters missing;
  missing.startDate = missing.endDate = "2024-03-04";
  // A data source that cannot be opened makes the run fail before it evaluates anything.
  missing.connectionString = "Provider=SQLite;Data Source=/nonexistent/patrol.db";
  std::atomic<int32_t> state{0};
  EXPECT_EQ(evaluatePatrol(missing, state), RunOutcome::Failed);
  static char noLog[] = "ZENTU_LOG=";
  // Static for the same reason as the setting above: the environment keeps the pointer.
  putenv(noLog);

  std::ifstream log(logPath);
  std::stringstream text;
  text << log.rdbuf();
  log.close();
  std::filesystem::remove_all(logFolder);
  // Both the patrol prefix and the trigger's own message must have reached the log.
  EXPECT_NE(text.str().find("patrol:"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("disk on fire"), std::string::npos) << text.str();
}

// With three patrol users, progress lines appear at least for the first and the last holder, and
// every line carries the run's date range.
TEST(PatrolEvaluation, InfoLogsStartProgressAndEnd) {
  PatrolDb db;
  oneTimedCheckpoint(db, "2024-03-04", "2024-03-04");
  db.patrolUser(2);
  db.patrolUser(3);
  zentu::testing::LogCapture log("info");
  ASSERT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-04"), RunOutcome::Completed);
  const std::string text = log.text();
  for (const char* line : {"[Patrol Treatment 2024-03-04..2024-03-04] run started\n",
                           "[Patrol Treatment 2024-03-04..2024-03-04] card holders: 1 of 3\n",
                           "[Patrol Treatment 2024-03-04..2024-03-04] card holders: 3 of 3\n",
                           "[Patrol Treatment 2024-03-04..2024-03-04] run ended: completed\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

// A second connection holds kPatrolRunLock, as another process would. While it does, the
// evaluation is refused with RunLocked, writes no row and leaves the punch unmarked.
TEST(PatrolEvaluation, ARunRefusedByAnotherHolderOfTheLockWritesNothing) {
  PatrolDb db;
  oneTimedCheckpoint(db, "2024-03-04", "2024-03-04");
  const int bh = db.punch(1, 11, "2024-03-04 08:06:00");
  oledb2::CADODatabase other;
  other.Open(db.connectionString());
  {
    zentu::db::RunLock elsewhere(other, zentu::db::kPatrolRunLock);
    ASSERT_TRUE(elsewhere.held());
    EXPECT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-04"), RunOutcome::RunLocked);
    EXPECT_EQ(db.resultCount(), 0);
    EXPECT_EQ(db.xjdeal(bh), 0);
  }
  // Once the scope has released the lock, the same run goes through.
  EXPECT_EQ(runPatrol(db, 0, 0, "2024-03-04", "2024-03-04"), RunOutcome::Completed);
  EXPECT_EQ(db.resultCount(), 1);
}
