// Fixed-hours days: punch matching of clock-ins and clock-outs, leave, overtime.
#include <vector>

#include "attendance/run_state.h"
#include "attendance/tests/attendance_fixture.h"

namespace zentu::attendance::testing {
namespace {

constexpr const char* kDay = "2024-06-03";  // a Monday
constexpr long kId = 1;
constexpr const char* kCard = "1001";

// One scenario for a single employee on kDay. texts gives the first eight of the sixteen result
// text positions, where a null entry means empty, and the numbers are the row's minute, count and
// day fields.
struct DayCase {
  const char* name;
  const char* settingsChange;  // statement run after the standard settings, or null
  std::vector<const char*> punches;
  std::vector<Leave> leaves;
  std::array<const char*, 8> texts;  // clock-in time/status, clock-out time/status, per period
  int late, early, overtime;
  double absence;
  int absentCount, lateCount, earlyCount;
  double attended;
  int leaveCount;
};

// Switches the fixed-hours settings to two periods, 08:00-12:00 and 13:00-17:00.
const char* const kTwoPeriods = "update kaoq_zcb set num=4";

// Expected values follow from the standard settings. A clock-in up to 08:05 is on time; 08:06 is 6
// minutes late, up to 08:30. At 08:31 the clock-in time is blank, 0.5 absence is charged and
// attended drops to 0. A 16:40 clock-out is 20 minutes early. Overtime starts at 17:30, the end
// plus 30. With punches at 18:00 and 23:59 it runs from the first to the last, 359 minutes. Each
// leave-marked slot adds one to the leave count.
const DayCase kCases[] = {
    {"on time", nullptr, {"07:55", "17:02"}, {}, {"07:55", "正常", "17:02", "正常"}, 0, 0, 0, 0, 0, 0, 0, 1, 0},
    {"clock-in on the on-time limit", nullptr, {"08:05", "17:00"}, {}, {"08:05", "正常", "17:00", "正常"},
     0, 0, 0, 0, 0, 0, 0, 1, 0},
    {"a minute past it is late", nullptr, {"08:06", "17:00"}, {}, {"08:06", "迟到", "17:00", "正常"},
     6, 0, 0, 0, 0, 1, 0, 1, 0},
    {"late limit", nullptr, {"08:30", "17:00"}, {}, {"08:30", "迟到", "17:00", "正常"}, 30, 0, 0, 0, 0, 1, 0, 1, 0},
    {"past the late limit is absent", nullptr, {"08:31", "17:00"}, {}, {"", "旷工", "17:00", "正常"},
     0, 0, 0, 0.5, 1, 0, 0, 0, 0},
    {"earliest of several on-time clock-ins", nullptr, {"07:40", "07:50", "17:00"}, {},
     {"07:40", "正常", "17:00", "正常"}, 0, 0, 0, 0, 0, 0, 0, 1, 0},
    {"clock-out on the on-time limit", nullptr, {"08:00", "16:55"}, {}, {"08:00", "正常", "16:55", "正常"},
     0, 0, 0, 0, 0, 0, 0, 1, 0},
    {"early leave", nullptr, {"08:00", "16:40"}, {}, {"08:00", "正常", "16:40", "早退"}, 0, 20, 0, 0, 0, 0, 1, 1, 0},
    {"latest of several early clock-outs", nullptr, {"08:00", "16:35", "16:45"}, {},
     {"08:00", "正常", "16:45", "早退"}, 0, 15, 0, 0, 0, 0, 1, 1, 0},
    {"early limit", nullptr, {"08:00", "16:30"}, {}, {"08:00", "正常", "16:30", "早退"}, 0, 30, 0, 0, 0, 0, 1, 1, 0},
    {"before the early limit is absent", nullptr, {"08:00", "16:29"}, {}, {"08:00", "正常", "", "旷工"},
     0, 0, 0, 0.5, 1, 0, 0, 0, 0},
    {"no punch", nullptr, {}, {}, {"", "旷工", "", "旷工"}, 0, 0, 0, 1.0, 2, 0, 0, 0, 0},
    {"00:00 is never a clock-in", nullptr, {"00:00", "17:00"}, {}, {"", "旷工", "17:00", "正常"},
     0, 0, 0, 0.5, 1, 0, 0, 0, 0},
    {"23:59 is never a clock-out", nullptr, {"08:00", "23:59"}, {}, {"08:00", "正常", "", "旷工"},
     0, 0, 0, 0.5, 1, 0, 0, 0, 0},
    {"overtime runs from the first to the last punch after end plus atime, 23:59 included", nullptr,
     {"08:00", "17:00", "18:00", "23:59"}, {}, {"08:00", "正常", "17:00", "正常"}, 0, 0, 359, 0, 0, 0, 0, 1, 0},
    {"one punch after the end is no overtime", nullptr, {"08:00", "17:00", "19:00"}, {},
     {"08:00", "正常", "17:00", "正常"}, 0, 0, 0, 0, 0, 0, 0, 1, 0},
    {"leave over the start", nullptr, {"17:00"}, {{"事假", "07:00", "09:00"}},
     {"08:00", "请假(事假)", "17:00", "正常"}, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {"leave over the end", nullptr, {"08:00"}, {{"病假", "16:00", "18:00"}},
     {"08:00", "正常", "17:00", "请假(病假)"}, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {"leave all day", nullptr, {}, {{"年假", "07:00", "18:00"}}, {"08:00", "请假(年假)", "17:00", "请假(年假)"},
     0, 0, 0, 0, 0, 0, 0, 0, 2},
    {"late because of leave", nullptr, {}, {{"事假", "08:10", "18:00"}}, {"08:10", "迟到(事假)", "17:00", "请假(事假)"},
     10, 0, 0, 0, 0, 1, 0, 1, 2},
    // Reachable only when the early limit lies after the on-time limit.
    {"early because of leave", "update kaoq_zcb set etime=30, etime1=5", {"08:00"}, {{"事假", "16:40", "16:50"}},
     {"08:00", "正常", "16:50", "早退(事假)"}, 0, 10, 0, 0, 0, 0, 1, 1, 1},
    {"two periods worked", kTwoPeriods, {"07:58", "12:01", "12:58", "17:01"}, {},
     {"07:58", "正常", "12:01", "正常", "12:58", "正常", "17:01", "正常"}, 0, 0, 0, 0, 0, 0, 0, 1, 0},
    {"two periods, morning on leave", kTwoPeriods, {"13:02", "17:00"}, {{"事假", "07:00", "12:30"}},
     {"08:00", "请假(事假)", "12:00", "请假(事假)", "13:02", "正常", "17:00", "正常"}, 0, 0, 0, 0, 0, 0, 0, 0.5, 2},
    {"num 0 means two periods", "update kaoq_zcb set num=0", {}, {},
     {"", "旷工", "", "旷工", "", "旷工", "", "旷工"}, 0, 0, 0, 2.0, 4, 0, 0, 0, 0},
};

class FixedHoursDayTest : public AttendanceDbTest {};

// Each case clears results, punches, leave and employees and sets the settings again, so no case
// sees rows left by the case before or its settingsChange.
TEST_F(FixedHoursDayTest, Scenarios) {
  for (const DayCase& c : kCases) {
    SCOPED_TRACE(c.name);
    exec("delete from kaoq_result");
    exec("delete from KAOQ_DATA");
    exec("delete from KAOQ_QJCC");
    exec("delete from SYS_EMPLOYEE");
    setFixedHoursSettings();
    if (c.settingsChange) exec(c.settingsChange);
    addEmployee(kId, kCard);
    for (const char* time : c.punches) addNewPunch(kCard, kDay, time);
    for (const Leave& leave : c.leaves) addLeave(kId, kDay, leave);

    // The run covers only kDay and must end in kDone before the row is read.
    ASSERT_EQ(runFixedHours(kDay, kDay), state::kDone);
    std::optional<ResultView> row = result(kId, kDay);
    ASSERT_TRUE(row);
    // texts[0] to texts[7] are positions 7 to 14; a null expectation compares as an empty string.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(row->texts[i], c.texts[i] ? c.texts[i] : "") << "position " << 7 + i;
    // At most two periods fill eight positions, so positions 15 to 22 stay empty in every case.
    for (size_t i = 8; i < 16; ++i) EXPECT_EQ(row->texts[i], "") << "position " << 7 + i;
    EXPECT_EQ(row->lateMinutes, c.late);
    EXPECT_EQ(row->earlyMinutes, c.early);
    EXPECT_EQ(row->overtimeMinutes, c.overtime);
    EXPECT_DOUBLE_EQ(row->absence, c.absence);
    EXPECT_EQ(row->absentCount, c.absentCount);
    EXPECT_EQ(row->lateCount, c.lateCount);
    EXPECT_EQ(row->earlyCount, c.earlyCount);
    EXPECT_DOUBLE_EQ(row->attended, c.attended);
    EXPECT_EQ(row->leaveCount, c.leaveCount);
    // isRest can be NULL; value_or(0) lets NULL and 0 both pass.
    EXPECT_EQ(row->isRest.value_or(0), 0);  // a worked day sets no rest kind
  }
}

TEST_F(FixedHoursDayTest, MatchedPunchesAreMarkedAndTheRestStayFree) {
  setFixedHoursSettings();
  addEmployee(kId, kCard);
  for (const char* time : {"07:30", "07:50", "12:00", "17:00", "19:00"}) addNewPunch(kCard, kDay, time);
  ASSERT_EQ(runFixedHours(kDay, kDay), state::kDone);
  // The clock-out at 17:00 uses every punch up to it; the lone 19:00 is left for
  // nothing (one punch is no overtime) and stays unused.
  for (const char* time : {"07:30", "07:50", "12:00", "17:00"}) EXPECT_EQ(dealOf(kCard, kDay, time), 1) << time;
  // A deal of 0 marks a punch that no clock-in, clock-out or overtime used.
  EXPECT_EQ(dealOf(kCard, kDay, "19:00"), 0);
}

TEST_F(FixedHoursDayTest, OvertimeStartPastMidnightCountsNoOvertime) {
  // The period ends at 23:40, so overtime would start at 00:10 of the next day;
  // the day's late punches after the clock-out lie before that start.
  setFixedHoursSettings();
  // With the period starting at 15:00, a 14:58 clock-in is on time; with the end at 23:40,
  // overtime would start 30 minutes later, at 00:10.
  exec("update kaoq_zcb set begintime='15:00', endtime='23:40'");
  addEmployee(kId, kCard);
  for (const char* time : {"14:58", "23:41", "23:45", "23:50"}) addNewPunch(kCard, kDay, time);
  ASSERT_EQ(runFixedHours(kDay, kDay), state::kDone);
  std::optional<ResultView> row = result(kId, kDay);
  ASSERT_TRUE(row);
  // texts[2] is the clock-out time: 23:41 is the first punch past the 23:40 end.
  EXPECT_EQ(row->texts[2], "23:41");
  EXPECT_EQ(row->overtimeMinutes, 0);
  // 23:50 is not used for overtime, so its punch stays unmarked.
  EXPECT_EQ(dealOf(kCard, kDay, "23:50"), 0);
}

}  // namespace
}  // namespace zentu::attendance::testing
