/*
 * Pins down the date and time text helpers. DateDiff counts whole units between two texts,
 * truncating toward zero and treating unreadable text as the current instant. DateAdd rejects
 * unreadable text, and results outside the calendar, by throwing BadDateTime. TimeAdd and TimeSub
 * wrap within one day, TimeDiff gives 0 when either side is unreadable, isTimeOfDay accepts only
 * zero-padded HH:MM, normaliseDate writes zero-padded dates, and formatDateTime's weekday follows
 * the calendar.
 */
#include "attendance/date_time_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace zentu::attendance {
namespace {

// 'd' and 'D' both count days and 'M' counts minutes like 'm', as the 23:59 to 00:01 case gives 2.
// An unknown unit such as 'x' gives 0, and 08:00:59 to 08:01:00 is one second, so 0 whole minutes.
TEST(DateDiff, UnitsTruncateTowardZero) {
  struct Case {
    char unit;
    const char* first;
    const char* second;
    long expected;
  } cases[] = {
      {'d', "2024-01-01", "2024-03-01", 60},  // across a leap February
      {'D', "2024-01-02", "2024-01-01", -1},
      {'d', "2024-01-01 00:00:00", "2024-01-01 23:59:59", 0},
      {'d', "2024-01-02 12:00", "2024-01-01 00:00", -1},  // -36 h truncates to -1, not -2
      {'h', "2024-01-01 08:00", "2024-01-01 09:59", 1},
      {'m', "2024-01-01 08:00:59", "2024-01-01 08:01:00", 0},
      {'M', "2024-12-31 23:59", "2025-01-01 00:01", 2},
      {'s', "2024-01-01 08:00:00", "2024-01-01 08:00:30", 30},
      {'x', "2024-01-01", "2024-01-05", 0},
      {'d', "2023-03-25", "2023-03-27", 2},  // a daylight-saving weekend stays two whole days
  };
  for (const Case& c : cases)
    EXPECT_EQ(DateDiff(c.unit, c.first, c.second), c.expected) << c.unit << " " << c.first << " " << c.second;
}

TEST(DateDiff, UnreadableTextStandsForNow) {
  // Against a date far in the past, "now" is many days later; two unreadable
  // texts are the same instant.
  EXPECT_GT(DateDiff('d', "2000-01-01", "not a date"), 8000);
  // Two unreadable texts both stand for now, so the difference in seconds is 0.
  EXPECT_EQ(DateDiff('s', "junk", ""), 0);
}

// 2024 is a leap year and 2023 is not; 25 hours from 00:30 crosses into the next day, and a
// negative count goes back across a year end.
TEST(DateAdd, UnitsAndCalendar) {
  struct Case {
    char unit;
    long n;
    const char* text;
    const char* expected;
  } cases[] = {
      {'d', 1, "2024-02-28", "2024-02-29 00:00:00"},
      {'d', 1, "2023-02-28", "2023-03-01 00:00:00"},
      {'d', -1, "2024-01-01", "2023-12-31 00:00:00"},
      {'h', 25, "2024-01-01 00:30", "2024-01-02 01:30:00"},
      {'m', -1, "2024-01-01", "2023-12-31 23:59:00"},
      {'q', 90, "2024-01-01", "2024-01-01 00:01:30"},  // any other unit counts seconds
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatDateTime(DateAdd(c.unit, c.n, c.text), "%Y-%m-%d %H:%M:%S"), c.expected) << c.unit << c.text;
}

TEST(DateAdd, UnreadableTextFails) {
  // Each text is rejected in a different way: empty, month 13, February 30, time only, hour 24,
  // trailing characters, and a truncated hour.
  for (const char* text : {"", "2024-13-01", "2024-02-30", "12:00", "2024-01-01 24:00", "2024-01-01x", "9999-12-31 25"})
    EXPECT_THROW(DateAdd('d', 1, text), BadDateTime) << text;
  EXPECT_THROW(DateAdd('d', 1, "9999-12-31"), BadDateTime);  // leaves the calendar's range
  // Far beyond it: 2^32 years on must not wrap back to 2026, nor the step overflow.
  EXPECT_THROW(DateAdd('d', 1568704592609, "2026-01-01"), BadDateTime);
  // INT64_MAX minutes cannot be turned into a time step without overflow, and INT64_MIN days
  // likewise.
  EXPECT_THROW(DateAdd('m', INT64_MAX, "2026-01-01"), BadDateTime);
  EXPECT_THROW(DateAdd('d', INT64_MIN, "2026-01-01"), BadDateTime);
}

TEST(TimeArithmetic, AddSubWrapAndDiff) {
  EXPECT_EQ(TimeAdd("08:00", 5), "08:05");
  EXPECT_EQ(TimeAdd("23:50", 20), "00:10");
  EXPECT_EQ(TimeSub("00:10", 20), "23:50");
  EXPECT_EQ(TimeAdd("8:5", 0), "08:05");  // written zero-padded
  // Minutes wrap modulo 1440: INT_MIN is -128 modulo 1440, so 08:00 minus 128 minutes gives 05:52.
  EXPECT_EQ(TimeAdd("08:00", INT_MIN), "05:52");  // whole days of minutes only wrap
  // INT64_MIN negated is 2^63, which is 1088 modulo 1440; 08:00 plus 1088 minutes is 26:08, which
  // wraps to 02:08.
  EXPECT_EQ(TimeSub("08:00", INT64_MIN), "02:08");
  EXPECT_THROW(TimeAdd("25:00", 1), BadDateTime);
  EXPECT_THROW(TimeSub("", 1), BadDateTime);

  struct Case {
    const char* first;
    const char* second;
    long expected;
  } cases[] = {
      {"08:00", "08:17", 17}, {"17:00", "16:30", -30}, {"00:00", "23:59", 1439},
      {"", "08:00", 0},       {"08:00", "", 0},        {"08:00", "later", 0},
  };
  // TimeDiff is the second time minus the first, in minutes, without wrapping, so 00:00 to 23:59
  // gives 1439 and 17:00 to 16:30 gives -30.
  for (const Case& c : cases) EXPECT_EQ(TimeDiff(c.first, c.second), c.expected) << c.first << "/" << c.second;
}

TEST(TimeOfDay, OnlyZeroPaddedClockTimes) {
  for (const char* good : {"00:00", "08:30", "23:59"}) EXPECT_TRUE(isTimeOfDay(good)) << good;
  for (const char* bad : {"", "8:30", "24:00", "12:60", "12-30", "12:30:00", "ab:cd"}) EXPECT_FALSE(isTimeOfDay(bad)) << bad;
}

TEST(NormaliseDate, WritesZeroPaddedDates) {
  EXPECT_EQ(normaliseDate("2024-1-5"), "2024-01-05");
  EXPECT_EQ(normaliseDate("2024/01/05"), "2024-01-05");
  EXPECT_EQ(normaliseDate(" 2024-01-05 08:00"), "2024-01-05");
  // Mixed separators, a missing day, a trailing partial time and a day-first order all give an
  // empty result.
  for (const char* bad : {"", "yesterday", "2024-02-30", "2024-01", "2024-01-05 0", "05.01.2024", "2024-01/05"})
    EXPECT_FALSE(normaliseDate(bad)) << bad;
}

TEST(FormatDateTime, WeekdayFollowsTheCalendar) {
  EXPECT_EQ(formatDateTime(*parseDateTime("2024-06-01"), "%w"), "6");  // a Saturday
  EXPECT_EQ(formatDateTime(*parseDateTime("2024-06-02"), "%w"), "0");
  // %w counts Sunday as 0, and a date before the 1970 epoch must still give its weekday, a
  // Wednesday here.
  EXPECT_EQ(formatDateTime(*parseDateTime("1969-12-31"), "%w"), "3");  // before the epoch
}

}  // namespace
}  // namespace zentu::attendance
