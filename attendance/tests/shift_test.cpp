// Shift days: schedules, shifts of one to three periods, overtime periods.
#include <vector>

#include "attendance/run_state.h"
#include "attendance/tests/attendance_fixture.h"

namespace zentu::attendance::testing {
namespace {

// One employee, card and day serve every case; kNoSchedule 0 means no schedule row is written, and
// it is also the shift number the result row must then carry.
constexpr const char* kDay = "2024-06-03";
constexpr long kId = 1;
constexpr const char* kCard = "1001";
constexpr long kNoSchedule = 0;

// The expected result row of one case: texts run from position 7 in pairs of punch time and
// status, and num counts the punch positions of the shift.
struct ShiftCase {
  const char* name;
  long shiftNo;  // scheduled shift, kNoSchedule for none
  std::vector<const char*> punches;
  std::vector<Leave> leaves;
  int isRest;
  const char* restName;
  int num;
  std::vector<const char*> texts;  // from position 7 on; the rest must be empty
  int late, early, overtime;
  double absence;
  int absentCount;
  double attended;
  int leaveCount;
};

// Worked numbers: the overtime shift from 18:02 to 22:01 gives 239 minutes, and the overtime
// second period from 13:00 to 17:00 gives 240. A leave from 07:00 to 12:30 covers the whole
// morning period, whose positions show the shift's own times with the leave text and count two
// leaves.
const ShiftCase kCases[] = {
    {"one period (skcs 2)", 1, {"07:58", "17:05"}, {}, 0, "", 2, {"07:58", "正常", "17:05", "正常"},
     0, 0, 0, 0, 0, 1, 0},
    {"skcs 3: the second clock-out must lie before an empty tb3", 2, {"07:58", "12:01", "12:59", "17:02"}, {}, 0, "", 3,
     {"07:58", "正常", "12:01", "正常", "12:59", "正常", "", "旷工"}, 0, 0, 0, 0.25, 1, 0.5, 0},
    {"two periods without a punch", 3, {}, {}, 0, "", 4, {"", "旷工", "", "旷工", "", "旷工", "", "旷工"},
     0, 0, 0, 1.0, 4, 0, 0},
    {"overtime shift (flag0 not 0)", 4, {"18:02", "22:01"}, {}, 0, "", 2, {"18:02", "(加班)", "22:01", "(加班)"},
     0, 0, 239, 0, 0, 0, 0},
    {"three periods, one missed clock-in counts 0.17", 5, {"07:58", "10:01", "13:00", "13:58", "17:00"}, {}, 0, "", 6,
     {"07:58", "正常", "10:01", "正常", "", "旷工", "13:00", "正常", "13:58", "正常", "17:00", "正常"},
     0, 0, 0, 0.17, 1, 2.0 / 3, 0},
    {"overtime second period of a regular shift", 6, {"07:59", "12:00", "13:00", "17:00"}, {}, 0, "", 4,
     {"07:59", "正常", "12:00", "正常", "13:00", "(加班)", "17:00", "(加班)"}, 0, 0, 240, 0, 0, 1, 0},
    {"leave over a whole period", 3, {"13:02", "17:00"}, {{"事假", "07:00", "12:30"}}, 0, "", 4,
     {"08:00", "请假(事假)", "12:00", "请假(事假)", "13:02", "正常", "17:00", "正常"}, 0, 0, 0, 0, 0, 0.5, 2},
    {"no schedule", kNoSchedule, {"08:00", "17:00"}, {}, 4, "没有排班", 0, {}, 0, 0, 0, 0, 0, 0, 0},
    {"scheduled shift does not exist", 99, {"08:00", "17:00"}, {}, 5, "班次不存在", 0, {}, 0, 0, 0, 0, 0, 0, 0},
};

// Shift numbers match the cases' shiftNo. Shifts 2 and 3 have the same periods and differ only in
// the last argument, 3 or 4, which the case names call skcs. Shift 4, flagged 1 in the second
// argument, is the cases' overtime shift.
class ShiftDayTest : public AttendanceDbTest {
 protected:
  void SetUp() override {
    AttendanceDbTest::SetUp();
    setShiftSettings();
    addShift(1, "0", {"08:00"}, {"17:00"}, {"0", "0", "0"}, 2);
    addShift(2, "0", {"08:00", "13:00"}, {"12:00", "17:00"}, {"0", "0", "0"}, 3);
    addShift(3, "0", {"08:00", "13:00"}, {"12:00", "17:00"}, {"0", "0", "0"}, 4);
    addShift(4, "1", {"18:00"}, {"22:00"}, {"0", "0", "0"}, 2);
    addShift(5, "0", {"08:00", "11:00", "14:00"}, {"10:00", "13:00", "17:00"}, {"0", "0", "0"}, 6);
    addShift(6, "0", {"08:00", "13:00"}, {"12:00", "17:00"}, {"1", "0", "0"}, 4);
  }
};

TEST_F(ShiftDayTest, Scenarios) {
  for (const ShiftCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Every table a case fills is cleared first, so no schedule, punch or leave of an earlier case
    // reaches this one.
    exec("delete from kaoq_result");
    exec("delete from KAOQ_DATA");
    exec("delete from KAOQ_QJCC");
    exec("delete from KAOQ_DBPB");
    exec("delete from SYS_EMPLOYEE");
    addEmployee(kId, kCard);
    if (c.shiftNo != kNoSchedule) schedule(kId, kDay, c.shiftNo);
    for (const char* time : c.punches) addNewPunch(kCard, kDay, time);
    for (const Leave& leave : c.leaves) addLeave(kId, kDay, leave);

    ASSERT_EQ(runShift(kDay, kDay), state::kDone);
    std::optional<ResultView> row = result(kId, kDay);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->isRest, c.isRest);
    EXPECT_EQ(row->restName, c.restName);
    EXPECT_EQ(row->num, c.num);
    EXPECT_EQ(row->shiftNo, c.shiftNo);
    // All 16 text positions are checked; those past the case's list must be empty.
    for (size_t i = 0; i < 16; ++i)
      EXPECT_EQ(row->texts[i], i < c.texts.size() ? c.texts[i] : "") << "position " << 7 + i;
    EXPECT_EQ(row->lateMinutes, c.late);
    EXPECT_EQ(row->earlyMinutes, c.early);
    EXPECT_EQ(row->overtimeMinutes, c.overtime);
    EXPECT_DOUBLE_EQ(row->absence, c.absence);
    EXPECT_EQ(row->absentCount, c.absentCount);
    EXPECT_NEAR(row->attended, c.attended, 1e-9);
    EXPECT_EQ(row->leaveCount, c.leaveCount);
    if (c.num == 0) {  // no shift applied: the day's punches stay free
      EXPECT_EQ(dealOf(kCard, kDay, "08:00"), 0);
      EXPECT_EQ(dealOf(kCard, kDay, "17:00"), 0);
    }
  }
}

// Shift 1 runs 08:00 to 17:00: a clock-in at 08:20 is 20 minutes late and a clock-out at 16:45 is
// 15 minutes early, each counted once.
TEST_F(ShiftDayTest, LateAndEarlyUseTheShiftLimit) {
  addEmployee(kId, kCard);
  schedule(kId, kDay, 1);
  for (const char* time : {"08:20", "16:45"}) addNewPunch(kCard, kDay, time);
  ASSERT_EQ(runShift(kDay, kDay), state::kDone);
  std::optional<ResultView> row = result(kId, kDay);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->texts[1], "迟到");
  EXPECT_EQ(row->texts[3], "早退");
  EXPECT_EQ(row->lateMinutes, 20);
  EXPECT_EQ(row->earlyMinutes, 15);
  EXPECT_EQ(row->lateCount, 1);
  EXPECT_EQ(row->earlyCount, 1);
}

}  // namespace
}  // namespace zentu::attendance::testing
