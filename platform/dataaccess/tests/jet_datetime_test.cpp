/*
 * Tests the dialect's date and time rules. These cover parsing written forms into canonical text,
 * datediff and dateadd by unit, day numbers and serial seconds counted from 1899-12-30 00:00:00,
 * and rounding to a 32-bit long with half to even.
 */
#include "platform/dataaccess/jet_datetime.h"

#include <gtest/gtest.h>

namespace zentu::dataaccess {
namespace {

// Parses a case's text, recording a failure without stopping the test, and falls back to a default
// value so the case can go on.
JetDateTime at(const char* text) {
  auto v = parseJetDateTime(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(JetDateTime{});
}

// Canonical text is yyyy-mm-dd hh:mm:ss. A time alone lands on 1899-12-30. The year 26 becomes
// 2026, slashed forms put the month before the day, and a fraction of a second is dropped.
// Impossible dates, hour 24, minute 60, trailing words and partial dates give no value.
TEST(JetDateTime, ReadsEveryWrittenFormIntoTheCanonicalText) {
  struct Case {
    const char* text;
    const char* canonical;  // nullptr: not a date
  } cases[] = {
      {"2026-03-05", "2026-03-05 00:00:00"},
      {"2026-03-05 08:07:09", "2026-03-05 08:07:09"},
      {"2026-3-5 8:7:9", "2026-03-05 08:07:09"},
      {"2026-03-05 08:00", "2026-03-05 08:00:00"},
      {"2026/3/5", "2026-03-05 00:00:00"},
      {"3/5/2026", "2026-03-05 00:00:00"},
      {"3/5/26 1:02:03 PM", "2026-03-05 13:02:03"},
      {"12:00:00 AM", "1899-12-30 00:00:00"},
      {"08:00:00", "1899-12-30 08:00:00"},
      {" 2026-03-05T08:00:00.250 ", "2026-03-05 08:00:00"},
      {"2024-02-29", "2024-02-29 00:00:00"},
      {"2026-02-29", nullptr},
      {"2026-13-01", nullptr},
      {"2026-03-05 24:00:00", nullptr},
      {"2026-03-05 08:60", nullptr},
      {"2026-03-05 x", nullptr},
      {"", nullptr},
      {"abc", nullptr},
      {"2026-03", nullptr},
  };
  for (const Case& c : cases) {
    auto v = parseJetDateTime(c.text);
    if (c.canonical == nullptr) {
      EXPECT_FALSE(v.has_value()) << c.text;
    } else {
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(formatCanonical(*v), c.canonical) << c.text;
    }
  }
}

// datediff counts unit boundaries crossed, not time elapsed: 23:59 to 00:01 is one day, while
// 00:00 to 23:59:59 is none. Reversed order gives the negative. Units are matched without case,
// and days before day 0 count by calendar date too.
TEST(JetDateTime, DateDiffCountsBoundariesCrossed) {
  struct Case {
    const char* unit;
    const char* a;
    const char* b;
    int64_t expected;
  } cases[] = {
      {"d", "2026-03-05 23:59:00", "2026-03-06 00:01:00", 1},
      {"d", "2026-03-06 00:01:00", "2026-03-05 23:59:00", -1},
      {"d", "2026-03-05 00:00:00", "2026-03-05 23:59:59", 0},
      {"D", "2026-02-28", "2026-03-01", 1},
      {"d", "2024-02-28", "2024-03-01", 2},
      {"d", "1899-12-29 12:00", "1899-12-31 01:00", 2},
      {"h", "2026-03-05 08:59:59", "2026-03-05 09:00:00", 1},
      {"h", "2026-03-05 08:00:00", "2026-03-05 08:59:59", 0},
      {"n", "2026-03-05 08:00:59", "2026-03-05 08:01:00", 1},
      {"n", "2026-03-05 08:00:00", "2026-03-05 08:00:59", 0},
      {"n", "2026-03-05 08:05:00", "2026-03-05 08:00:30", -5},
      {"n", "2026-03-05 23:50:00", "2026-03-06 00:10:00", 20},
      {"n", "1899-12-30 08:00:00", "1899-12-30 17:30:00", 570},
      {"s", "2026-03-05 08:00:00", "2026-03-05 08:00:00", 0},
      {"s", "2026-03-05 23:59:59", "2026-03-06 00:00:01", 2},
      {"m", "2026-01-31", "2026-02-01", 1},
      {"yyyy", "2025-12-31 23:59:59", "2026-01-01", 1},
      {"q", "2026-03-31", "2026-04-01", 1},
  };
  for (const Case& c : cases) {
    auto diff = jetDateDiff(c.unit, at(c.a), at(c.b));
    ASSERT_TRUE(diff.has_value()) << c.unit;
    EXPECT_EQ(*diff, c.expected) << c.unit << " " << c.a << " -> " << c.b;
  }
  // An unknown unit gives no result.
  EXPECT_FALSE(jetDateDiff("x", at("2026-03-05"), at("2026-03-06")).has_value());
}

// Month-based units clamp to the month's last day: 31 January plus a month is 28 February, 29
// February plus a year is 28 February, and 31 May minus a quarter is 28 February. A step past
// 9999-12-31 gives none.
TEST(JetDateTime, DateAddStepsAndClampsMonths) {
  struct Case {
    const char* unit;
    int64_t n;
    const char* base;
    const char* expected;  // nullptr: no result
  } cases[] = {
      {"n", 5, "2026-03-05 08:00:00", "2026-03-05 08:05:00"},
      {"n", -5, "2026-03-05 00:02:00", "2026-03-04 23:57:00"},
      {"n", 30, "2026-03-05 23:45:00", "2026-03-06 00:15:00"},
      {"d", 1, "2026-02-28", "2026-03-01 00:00:00"},
      {"d", 1, "2024-02-28", "2024-02-29 00:00:00"},
      {"d", -1, "2026-01-01", "2025-12-31 00:00:00"},
      {"h", 25, "2026-03-05 00:00", "2026-03-06 01:00:00"},
      {"s", 1, "2026-12-31 23:59:59", "2027-01-01 00:00:00"},
      {"m", 1, "2026-01-31", "2026-02-28 00:00:00"},
      {"yyyy", 1, "2024-02-29", "2025-02-28 00:00:00"},
      {"q", -1, "2026-05-31", "2026-02-28 00:00:00"},
      {"ww", 1, "2026-03-05", "2026-03-12 00:00:00"},
      {"d", 1, "9999-12-31", nullptr},
      {"d", 1568704592609, "2026-01-01", nullptr},  // 2^32 years on: the year must not wrap back to 2026
      {"z", 1, "2026-03-05", nullptr},
  };
  for (const Case& c : cases) {
    auto v = jetDateAdd(c.unit, c.n, at(c.base));
    if (c.expected == nullptr) {
      EXPECT_FALSE(v.has_value()) << c.unit << " " << c.base;
    } else {
      ASSERT_TRUE(v.has_value()) << c.unit << " " << c.base;
      EXPECT_EQ(formatCanonical(*v), c.expected) << c.unit << " " << c.n << " " << c.base;
    }
  }
}

// 1899-12-30 is day 0, so 1900-01-01 is day 2 and noon adds 0.5. Before day 0 the fraction still
// adds time: 06:00 on day -1 is -1.25, not -0.75.
TEST(JetDateTime, DayNumbersMatchTheDialect) {
  struct Case {
    const char* text;
    double day;
  } cases[] = {
      {"1899-12-30", 0.0},
      {"1900-01-01", 2.0},
      {"2026-03-05 12:00:00", 46086.5},
      {"1899-12-29 06:00:00", -1.25},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(toDayNumber(at(c.text)), c.day) << c.text;
    auto back = fromDayNumber(c.day);
    ASSERT_TRUE(back.has_value());
    // Each day number must convert back to the same moment.
    EXPECT_EQ(*back, at(c.text)) << c.text;
  }
}

// Seconds count from 1899-12-30 00:00:00, and only 0100-01-01 through 9999-12-31 23:59:59 read
// back. One second beyond either end gives none.
TEST(JetDateTime, SerialSecondsReadBackOnlyInsideTheCalendar) {
  struct Case {
    int64_t seconds;
    const char* expected;  // nullptr: no date
  } cases[] = {
      {0, "1899-12-30 00:00:00"},
      {-1, "1899-12-29 23:59:59"},
      {toSerialSeconds(at("9999-12-31 23:59:59")), "9999-12-31 23:59:59"},
      {toSerialSeconds(at("9999-12-31 23:59:59")) + 1, nullptr},
      {toSerialSeconds(at("0100-01-01")), "0100-01-01 00:00:00"},
      {toSerialSeconds(at("0100-01-01")) - 1, nullptr},
      {INT64_MIN, nullptr},  // the day arithmetic must not overflow on the way
      {INT64_MAX, nullptr},
  };
  for (const Case& c : cases) {
    auto v = fromSerialSeconds(c.seconds);
    if (c.expected == nullptr) {
      EXPECT_FALSE(v.has_value()) << c.seconds;
    } else {
      ASSERT_TRUE(v.has_value()) << c.seconds;
      EXPECT_EQ(formatCanonical(*v), c.expected) << c.seconds;
    }
  }
}

// Half to even: 2.5 gives 2 and 3.5 gives 4, with the same for negatives. 2147483647.4 still fits,
// but 2147483647.5 rounds to 2147483648, which overflows and gives none.
TEST(JetDateTime, RoundToLongRoundsHalfToEvenAndRefusesOverflow) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2.5001, 3}, {0.5, 0}, {1.5, 2},
               {2147483647.4, 2147483647}, {-2147483648.0, INT32_MIN}};
  for (const Case& c : cases) {
    auto v = jetRoundToLong(c.in);
    ASSERT_TRUE(v.has_value()) << c.in;
    EXPECT_EQ(*v, c.out) << c.in;
  }
  EXPECT_FALSE(jetRoundToLong(2147483647.5).has_value());
  EXPECT_FALSE(jetRoundToLong(4294967295.0).has_value());
}

}  // namespace
}  // namespace zentu::dataaccess
