// The run: punch import, employee selection, clearing earlier results, the day
// loop with holidays and rest days, language strings, end states, launching.
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "attendance/attendance_run.h"
#include "attendance/run_state.h"
#include "attendance/tests/attendance_fixture.h"
#include "platform/common/strprintf.h"
#include "platform/common/testing/log_capture.h"

namespace zentu::attendance::testing {
namespace {

// Consecutive days, the weekend and the Monday after it, so a run from kSaturday to kMonday
// crosses both weekly rest days and one workday.
constexpr const char* kSaturday = "2024-06-01";
constexpr const char* kSunday = "2024-06-02";
constexpr const char* kMonday = "2024-06-03";

// Both settings tables are filled before every test, so either kind of run can start at once; a
// test that removes or changes settings puts them back with the same two calls.
class RunTest : public AttendanceDbTest {
 protected:
  void SetUp() override {
    AttendanceDbTest::SetUp();
    setFixedHoursSettings();
    setShiftSettings();
  }

  // Collects the gzbhid of every result row into a set, so several days of one employee count once
  // and row order does not matter; the filter test compares it with the employees a run should
  // have evaluated.
  std::set<long> employeesWithRows() {
    std::set<long> ids;
    oledb2::CADORecordset rs(db_.get());
    rs.Open("select gzbhid from kaoq_result");
    for (; !rs.IsEOF(); rs.MoveNext()) {
      long id = 0;
      rs.FieldValue("gzbhid", id);
      ids.insert(id);
    }
    rs.Close();
    return ids;
  }

  // Waits for the worker of a launch to publish its final state.
  static int16_t waitForRun() {
    // Polls every 5 ms at most 6000 times, about 30 seconds, then returns whatever state it reads;
    // a run still going by then yields a running state, so the caller's check fails instead of
    // hanging.
    for (int i = 0; i < 6000 && state::isRunning(runState().load()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return runState().load();
  }
};

// Every waiting punch leaves KAOQ_SKSJ for KAOQ_DATA, marked auto=1 and coding=7, whether or not
// its card belongs to an employee of the run.
TEST_F(RunTest, ImportMovesEveryCollectedPunchOnce) {
  addEmployee(1, "1001");
  addNewPunch("1001", kMonday, "07:58");
  addNewPunch("1001", kMonday, "17:01");
  addNewPunch("2002", kMonday, "09:00");  // a card of nobody selected is imported too
  ASSERT_EQ(runFixedHours(kMonday, kMonday), state::kDone);
  EXPECT_EQ(count("select count(*) from KAOQ_SKSJ"), 0);
  EXPECT_EQ(count("select count(*) from KAOQ_DATA where auto=1 and coding=7"), 3);
  // The punch of card 2002 is imported but used by nobody and keeps deal 0, while employee 1001's
  // clock-out is used and gets 1.
  EXPECT_EQ(dealOf("2002", kMonday, "09:00"), 0);
  EXPECT_EQ(dealOf("1001", kMonday, "17:01"), 1);

  // Nothing new to import: the run goes on and imports nothing twice.
  ASSERT_EQ(runFixedHours(kMonday, kMonday), state::kDone);
  EXPECT_EQ(count("select count(*) from KAOQ_DATA"), 3);
}

// The rest mode decides which days of a Saturday-to-Monday run get rows. Sunday is always rest 2,
// mode 1 adds Saturday as rest 1, and mode 2 writes no row for Saturday or Monday. A holiday gives
// rest 3 with its own name, even on a Saturday that mode 1 would rest anyway.
TEST_F(RunTest, RestDaysAndHolidaysOfAFixedHoursRun) {
  enum Kind { None, Worked, Rest };
  struct Day {
    Kind kind;
    int isRest = 0;
    const char* name = "";
  };
  struct Case {
    const char* name;
    int restMode;
    const char* holiday;  // a holiday on this day, or null
    Day saturday, sunday, monday;
  } cases[] = {
      {"mode 0", 0, nullptr, {Worked}, {Rest, 2, "周日休息"}, {Worked}},
      {"mode 1", 1, nullptr, {Rest, 1, "周六休息"}, {Rest, 2, "周日休息"}, {Worked}},
      {"mode 2", 2, nullptr, {None}, {Rest, 2, "周日休息"}, {None}},
      {"holiday on a Saturday in mode 1", 1, kSaturday, {Rest, 3, "Dragon's day"}, {Rest, 2, "周日休息"}, {Worked}},
      {"holiday on a Monday in mode 2", 2, kMonday, {None}, {Rest, 2, "周日休息"}, {Rest, 3, "Dragon's day"}},
  };
  // Results, employees and holidays are cleared per case, so one case's holiday cannot turn a day
  // of the next case into rest.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("delete from kaoq_result");
    exec("delete from SYS_EMPLOYEE");
    exec("delete from MJ_HARDWARE_RESTDAY");
    addEmployee(1, "1001");
    if (c.holiday) addHoliday(1, c.holiday, "Dragon's day");
    ASSERT_EQ(runFixedHours(kSaturday, kMonday, c.restMode), state::kDone);
    const std::pair<const char*, Day> days[] = {{kSaturday, c.saturday}, {kSunday, c.sunday}, {kMonday, c.monday}};
    for (const auto& [date, expected] : days) {
      SCOPED_TRACE(date);
      std::optional<ResultView> row = result(1, date);
      ASSERT_EQ(row.has_value(), expected.kind != None);
      if (expected.kind == Worked) {
        EXPECT_EQ(row->isRest.value_or(0), 0);
        // With no punch at all, a worked day still has two positions, and its second text is the
        // absence mark.
        EXPECT_EQ(row->num, 2);
        EXPECT_EQ(row->texts[1], "旷工");
      } else if (expected.kind == Rest) {
        EXPECT_EQ(row->isRest, expected.isRest);
        EXPECT_EQ(row->restName, expected.name);
      }
    }
  }
}

// A shift run has no weekly rest: the unscheduled Sunday gets isRest 4, while the Monday holiday
// wins over the missing schedule with isRest 3 and the holiday's name.
TEST_F(RunTest, HolidayInAShiftRun) {
  addEmployee(1, "1001");
  addHoliday(1, kMonday, "Founders' day");
  ASSERT_EQ(runShift(kSunday, kMonday), state::kDone);
  EXPECT_EQ(result(1, kSunday)->isRest, 4);  // no weekly rest in a shift run, and no schedule
  EXPECT_EQ(result(1, kMonday)->isRest, 3);
  EXPECT_EQ(result(1, kMonday)->restName, "Founders' day");
}

TEST_F(RunTest, EmployeeFilters) {
  addEmployee(1, "100", "E1", 1);
  addEmployee(2, "200", "E2", 2);
  addEmployee(3, "300", "E3", 0);  // no department: never evaluated
  const std::string longNo(30, '7');
  addEmployee(4, "400", longNo, 1);
  // The employee and card filters must both match: E1 has card 100, so E1 with card 200 selects
  // nobody. A department below 0 filters nothing, a department no employee has selects nobody, and
  // filter text containing quotes matches nobody instead of widening the selection.
  struct Case {
    const char* name;
    std::string employeeNo, cardNo;
    long department;
    std::set<long> expected;
  } cases[] = {
      {"no filter", "", "", 0, {1, 2, 4}},
      {"employee number", "E1", "", 0, {1}},
      {"card number", "", "200", 0, {2}},
      {"both must hold", "E1", "200", 0, {}},
      {"department", "", "", 2, {2}},
      {"negative department is no filter", "", "", -1, {1, 2, 4}},
      {"department id beyond three digits", "", "", 1000, {}},
      {"employee number longer than 19 characters is kept whole", longNo, "", 0, {4}},
      {"a quote in a filter stays text", "E1' or 'a'='a", "", 0, {}},
      {"a quote in the card filter stays text", "", "1' or '1'='1", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("delete from kaoq_result");
    RunParameters p = makeRunParameters(c.employeeNo, c.cardNo, c.department, kMonday, kMonday, 0, connectionString_);
    ASSERT_EQ(runAttendance(RunKind::FixedHours, p, defaultLanguageStrings(RunKind::FixedHours)), state::kDone);
    EXPECT_EQ(employeesWithRows(), c.expected);
  }
}

// A run of E1 over Monday and Tuesday replaces only employee 1's rows in that range. The row after
// the range and employee 2's Monday row keep their names. Punches of days and employees outside
// the run keep deal 0.
TEST_F(RunTest, OnlyTheRunsEmployeesAndDaysAreReplaced) {
  addEmployee(1, "100", "E1");
  addEmployee(2, "200", "E2");
  exec("insert into kaoq_result(gzbhid,stime,isrest,restname) values(1,#2024-06-03#,9,'old')");
  exec("insert into kaoq_result(gzbhid,stime,isrest,restname) values(1,#2024-06-05#,9,'outside the range')");
  exec("insert into kaoq_result(gzbhid,stime,isrest,restname) values(2,#2024-06-03#,9,'other employee')");
  addNewPunch("100", "2024-06-05", "08:00");
  addNewPunch("200", kMonday, "08:00");

  RunParameters p = makeRunParameters("E1", "", 0, kMonday, "2024-06-04", 0, connectionString_);
  ASSERT_EQ(runAttendance(RunKind::FixedHours, p, defaultLanguageStrings(RunKind::FixedHours)), state::kDone);
  EXPECT_EQ(result(1, kMonday)->isRest.value_or(0), 0);  // replaced by the evaluation
  EXPECT_EQ(result(1, "2024-06-05")->restName, "outside the range");
  EXPECT_EQ(result(2, kMonday)->restName, "other employee");
  EXPECT_EQ(dealOf("100", "2024-06-05", "08:00"), 0);
  EXPECT_EQ(dealOf("200", kMonday, "08:00"), 0);
}

// Each kind of run from Saturday to Monday gives three rows, and a second run of the same range
// must give the very same rows. Earlier results are replaced, and punches already marked by the
// first run evaluate the same way again.
TEST_F(RunTest, RerunOfTheSameRangeGivesTheSameRows) {
  addEmployee(1, "100");
  addShift(1, "0", {"08:00"}, {"17:00"}, {"0", "0", "0"}, 2);
  for (const char* day : {kSaturday, kMonday}) {
    for (const char* time : {"07:40", "08:20", "16:40", "18:00", "20:00"}) addNewPunch("100", day, time);
    schedule(1, day, 1);
  }
  for (RunKind kind : {RunKind::FixedHours, RunKind::Shift}) {
    SCOPED_TRACE(kind == RunKind::FixedHours ? "fixed hours" : "shift");
    auto runOnce = [&] {
      RunParameters p = makeRunParameters("", "", 0, kSaturday, kMonday,
                                          kind == RunKind::FixedHours ? std::optional<int>(0) : std::nullopt,
                                          connectionString_);
      EXPECT_EQ(runAttendance(kind, p, defaultLanguageStrings(kind)), state::kDone);
      return results();
    };
    const std::vector<std::string> first = runOnce();
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(runOnce(), first);
  }
}

// One set of eight strings serves both kinds of run, but the last two mean different things. In
// the fixed-hours run, six and seven name the Saturday and Sunday rest. In the shift run, seven
// names a day whose shift does not exist and six an unscheduled day. The overtime text appears in
// parentheses.
TEST_F(RunTest, LanguageStringsSetOnceServeBothKindsOfRun) {
  setLanguageStrings({"ok", "leave", "late", "early", "extra", "away", "six", "seven"});
  addEmployee(1, "100");
  addEmployee(2, "200");
  addShift(1, "1", {"08:00"}, {"17:00"}, {"0", "0", "0"}, 2);
  schedule(2, kSaturday, 1);  // overtime shift on Saturday
  schedule(2, kSunday, 42);   // a shift that does not exist
  addNewPunch("100", kMonday, "07:59");
  addNewPunch("200", kSaturday, "08:00");
  addNewPunch("200", kSaturday, "17:00");

  ASSERT_EQ(runFixedHours(kSaturday, kMonday, 1), state::kDone);
  EXPECT_EQ(result(1, kSaturday)->restName, "six");
  EXPECT_EQ(result(1, kSunday)->restName, "seven");
  EXPECT_EQ(result(1, kMonday)->texts[1], "ok");
  EXPECT_EQ(result(1, kMonday)->texts[3], "away");

  exec("delete from kaoq_result");
  ASSERT_EQ(runShift(kSaturday, kMonday), state::kDone);
  EXPECT_EQ(result(2, kSaturday)->texts[1], "(extra)");
  EXPECT_EQ(result(2, kSunday)->restName, "seven");
  EXPECT_EQ(result(2, kMonday)->restName, "six");
}

// Cards are compared as stored text: employee 2's 00123 does not match punches written 123. So
// both employees end with two absences, and the 123 punches stay unused with deal 0.
TEST_F(RunTest, CardsThatMatchNoPunch) {
  addEmployee(1, "0");      // no card
  addEmployee(2, "00123");  // leading zeros: the punches are written "123"
  addNewPunch("123", kMonday, "08:00");
  addNewPunch("123", kMonday, "17:00");
  addNewPunch("0", kMonday, "09:00");
  ASSERT_EQ(runFixedHours(kMonday, kMonday), state::kDone);
  for (long id : {1L, 2L}) {
    std::optional<ResultView> row = result(id, kMonday);
    ASSERT_TRUE(row) << id;
    EXPECT_EQ(row->absentCount, 2) << id;
  }
  EXPECT_EQ(dealOf("123", kMonday, "08:00"), 0);
  EXPECT_EQ(dealOf("123", kMonday, "17:00"), 0);
}

// Each case restores both settings, applies its one change and checks the end state; apart from a
// failed query, the result rows, including the kept one, must be unchanged.
TEST_F(RunTest, RunsThatCannotCompleteEndWithTheirOwnStateAndChangeNothing) {
  addEmployee(1, "100");
  exec("insert into kaoq_result(gzbhid,stime,isrest,restname) values(1,#2024-06-03#,9,'kept')");
  // Dates must be real calendar days in full form, so 2024-02-30 and 2024-6 fail. Settings times
  // must be zero-padded and within the day. A start after the end is no error, just a run over no
  // day.
  struct Case {
    const char* name;
    const char* change;  // statement run before the run, or null
    RunKind kind;
    const char* start;
    const char* end;
    int16_t expected;
  } cases[] = {
      {"start after end processes no day", nullptr, RunKind::FixedHours, "2024-06-04", kMonday, state::kDone},
      {"start is not a date", nullptr, RunKind::FixedHours, "2024-02-30", kMonday, state::kBadDate},
      {"end is not a date", nullptr, RunKind::Shift, kMonday, "tomorrow", state::kBadDate},
      {"short date is not a date", nullptr, RunKind::Shift, "2024-6", kMonday, state::kBadDate},
      {"no fixed-hours settings", "delete from kaoq_zcb", RunKind::FixedHours, kMonday, kMonday, state::kNoSettings},
      {"no shift settings", "delete from kaoq_dbsz", RunKind::Shift, kMonday, kMonday, state::kNoSettings},
      {"settings time not zero-padded", "update kaoq_zcb set endtime='5:00'", RunKind::FixedHours, kMonday, kMonday,
       state::kBadSettingsTime},
      {"settings time past the day", "update kaoq_zcb set begintime='24:10'", RunKind::FixedHours, kMonday, kMonday,
       state::kBadSettingsTime},
      {"holiday table missing", "drop table MJ_HARDWARE_RESTDAY", RunKind::FixedHours, kMonday, kMonday,
       state::kQueryFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setFixedHoursSettings();
    setShiftSettings();
    if (c.change) exec(c.change);
    const std::vector<std::string> before = results();
    RunParameters p = makeRunParameters("", "", 0, c.start, c.end,
                                        c.kind == RunKind::FixedHours ? std::optional<int>(0) : std::nullopt,
                                        connectionString_);
    EXPECT_EQ(runAttendance(c.kind, p, defaultLanguageStrings(c.kind)), c.expected);
    if (c.expected != state::kQueryFailed) {
      EXPECT_EQ(results(), before);
    }
  }
}

// A connection string naming a file that does not exist ends in kConnectionFailed, and the attempt
// must not create that file.
TEST_F(RunTest, AMissingDatabaseIsAConnectionFailure) {
  RunParameters p = parameters(kMonday, kMonday);
  p.connectionString = "Provider=SQLite;Data Source=" + (dir_ / "missing.db").string();
  EXPECT_EQ(runAttendance(RunKind::FixedHours, p, defaultLanguageStrings(RunKind::FixedHours)), state::kConnectionFailed);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.db"));
}

// runState() is shared by every run in the process, so the test sets it before each step. A launch
// checks its parameters and the state at once, then does the work in the background.
TEST_F(RunTest, LaunchRunsInTheBackgroundOneAtATime) {
  addEmployee(1, "100");
  runState().store(state::kIdle);

  RunParameters noConnection = parameters(kMonday, kMonday);
  noConnection.connectionString.clear();
  // An empty connection string is refused at launch and leaves the state as it was.
  EXPECT_FALSE(launchAttendance(RunKind::FixedHours, noConnection));
  EXPECT_EQ(runState().load(), state::kIdle);

  // A run active in the process refuses a launch and is left alone.
  runState().store(state::kShiftRunning);
  EXPECT_FALSE(launchAttendance(RunKind::FixedHours, parameters(kMonday, kMonday)));
  EXPECT_EQ(runState().load(), state::kShiftRunning);

  // The launch claims the state itself, so it never reads 0 after an accepted
  // launch, even before the worker has started.
  runState().store(state::kDone);
  ASSERT_TRUE(launchAttendance(RunKind::FixedHours, parameters("2024-01-01", "2024-01-31")));
  EXPECT_NE(runState().load(), state::kIdle);
  // One employee over the 31 days of January gives 31 rows.
  EXPECT_EQ(waitForRun(), state::kDone);
  EXPECT_EQ(count("select count(*) from kaoq_result"), 31);

  RunParameters badConnection = parameters(kMonday, kMonday, std::nullopt);
  badConnection.connectionString = "Provider=SQLite;Data Source=" + (dir_ / "missing.db").string();
  // A bad connection is still accepted at launch; its failure shows only in the final state.
  ASSERT_TRUE(launchAttendance(RunKind::Shift, badConnection));
  EXPECT_EQ(waitForRun(), state::kConnectionFailed);

  // A launch after a failed run is accepted.
  ASSERT_TRUE(launchAttendance(RunKind::Shift, parameters(kMonday, kMonday, std::nullopt)));
  EXPECT_EQ(waitForRun(), state::kDone);
}

}  // namespace
}  // namespace zentu::attendance::testing

namespace zentu::attendance::testing {
namespace {

// Twenty-five employees give progress lines at 2, 4 and 25 of 25 but none at 3, each prefixed with
// the run's scope and dates. The end line reports state 1000, the value of kDone.
TEST_F(RunTest, InfoLogsStartProgressAndEnd) {
  for (long id = 1; id <= 25; ++id) addEmployee(id, strprintf("%ld", 9000 + id));
  zentu::testing::LogCapture log("info");
  EXPECT_EQ(runFixedHours(kMonday, kMonday), state::kDone);
  const std::string text = log.text();
  const std::string scope = std::string("[Attendance NormalTreatment ") + kMonday + ".." + kMonday + "] ";
  for (const std::string& line : {scope + "run started", scope + "employees: 2 of 25", scope + "employees: 4 of 25",
                                  scope + "employees: 25 of 25", scope + "run ended with state 1000"})
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("employees: 3 of 25"), std::string::npos) << text;
}

}  // namespace
}  // namespace zentu::attendance::testing
