/*
 * Table-driven checks of the day-time helpers. parseMoment accepts a date with an optional time
 * and slash or dash separators, and rejects impossible days, trailing text, mixed separators and
 * hour 24. wholeDaysBetween truncates a fractional difference toward zero. advanceTimeOfDay wraps
 * a minute offset around the 24-hour clock in both directions.
 */
#include <gtest/gtest.h>

#include "patrol/day_time.h"

using namespace zentu::patrol;

TEST(PatrolDayTime, ReadsDatesAndRejectsWhatIsNotADate) {
  struct Case {
    const char* text;
    bool valid;
    const char* day;  // dayText of the result
    int32_t second;
  } cases[] = {
      {"2024-03-05", true, "2024-03-05", 0},
      {" 2024/3/5 ", true, "2024-03-05", 0},
      {"2024-02-29", true, "2024-02-29", 0},
      {"2024-03-05 08:07", true, "2024-03-05", 8 * 3600 + 7 * 60},
      {"2024-03-05 23:59:59", true, "2024-03-05", 86399},
      {"2023-02-29", false, "", 0},
      {"2024-13-01", false, "", 0},
      {"2024-04-31", false, "", 0},
      {"2024-03-05x", false, "", 0},
      {"2024-03/05", false, "", 0},
      {"2024-03-05 24:00", false, "", 0},
      {"not a date", false, "", 0},
      {"", false, "", 0},
  };
  // ASSERT stops the whole test at the first wrong validity, so later cases do not read an empty
  // result; rejected texts need no further checks.
  for (const auto& c : cases) {
    auto m = parseMoment(c.text);
    ASSERT_EQ(m.has_value(), c.valid) << c.text;
    if (!m) continue;
    EXPECT_EQ(dayText(m->dayNumber), c.day) << c.text;
    EXPECT_EQ(m->secondOfDay, c.second) << c.text;
  }
}

// Trace: from 2024-01-01 12:00 back to midnight is -0.5 days and truncates to 0; forward to
// 2024-01-03 it is 1.5 days and gives 1.
TEST(PatrolDayTime, WholeDaysTruncateTowardZero) {
  struct Case {
    const char* start;
    const char* end;
    int64_t days;
  } cases[] = {
      {"2024-01-01", "2024-01-01", 0},
      {"2024-02-27", "2024-03-01", 3},     // across a leap day
      {"2023-12-31", "2024-01-01", 1},     // across a year end
      {"2024-01-02", "2024-01-01", -1},
      {"2024-01-01 12:00", "2024-01-01", 0},  // half a day back is no whole day
      {"2024-01-01 12:00", "2024-01-03", 1},
  };
  // Every text in this table parses, so the optional results are dereferenced directly.
  for (const auto& c : cases)
    EXPECT_EQ(wholeDaysBetween(*parseMoment(c.start), *parseMoment(c.end)), c.days) << c.start << " " << c.end;
}

TEST(PatrolDayTime, TimeOfDayWrapsLikeAClock) {
  struct Case {
    int32_t second;
    int64_t minutes;
    const char* want;
  } cases[] = {
      {8 * 3600, 5, "08:05:00"},   {23 * 3600 + 50 * 60, 20, "00:10:00"}, {0, -10, "23:50:00"},
      {8 * 3600 + 30, 0, "08:00:30"}, {8 * 3600, -1440 * 3 - 60, "07:00:00"},
  };
  // Trace: 23:50 plus 20 minutes passes 24:00 and gives 00:10; 08:00 minus three days and 60
  // minutes drops the whole days and gives 07:00.
  for (const auto& c : cases) EXPECT_EQ(timeOfDayText(advanceTimeOfDay(c.second, c.minutes)), c.want);
}
