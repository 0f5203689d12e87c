/*
 * Reads strict date-time texts into LocalDateTime fields and converts them to and from a second
 * count on the calendar, using the civil_calendar day count. Formatting fills a std::tm, including
 * the weekday and day of year, and hands it to strftime. DateDiff and DateAdd do their arithmetic
 * on those seconds. The time-of-day helpers put the time after a fixed base day, reuse the
 * date-time path, and print only hours and minutes. Nothing is shared between calls; the local
 * clock is read only through now().
 */
#include "attendance/date_time_text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>

#include "platform/common/civil_calendar.h"

namespace zentu::attendance {
namespace {

using calendar::civilFromDays;
using calendar::daysFromCivil;
using calendar::daysInMonth;

constexpr int64_t kSecondsPerDay = 86400;
constexpr long kMinutesPerDay = 1440;

// Reads 1..maxDigits decimal digits at pos.
bool readNumber(std::string_view text, size_t& pos, size_t maxDigits, int& out) {
  size_t start = pos;
  int value = 0;
  // Stops after maxDigits digits even when more follow, so that the next check can see the extra
  // digit.
  while (pos < text.size() && pos - start < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (pos == start) return false;
  // A longer field is refused rather than split. For example, "12345-1-1" read with 4 digits takes
  // 1234, then finds '5' and fails. pos is left advanced on failure, which callers ignore because
  // they give up at once.
  if (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) return false;  // too many digits
  out = value;
  return true;
}

// Only space and tab count as blanks; a newline or any other character makes a parse fail.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

LocalDateTime now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted back into calendar numbers.
  localtime_r(&t, &tm);
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Any unit other than d, h or m, in either case, counts as seconds. This is how DateAdd treats 's'
// and unknown units alike.
int64_t unitSeconds(char unit) {
  switch (unit) {
    case 'd': case 'D': return kSecondsPerDay;
    case 'h': case 'H': return 3600;
    case 'm': case 'M': return 60;
    default: return 1;
  }
}

// A real calendar date, so "08:30" becomes "2000-1-1 08:30" and both sides of a time difference
// share the same day.
std::string timeOnBaseDay(std::string_view hhmm) { return "2000-1-1 " + std::string(hhmm); }

}  // namespace

std::optional<LocalDateTime> parseDateTime(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  LocalDateTime v;
  if (!readNumber(text, pos, 4, v.year)) return std::nullopt;
  if (pos >= text.size() || (text[pos] != '-' && text[pos] != '/')) return std::nullopt;
  // The separator is remembered so that the second one must match: "2024-1/5" is refused.
  const char sep = text[pos++];
  if (!readNumber(text, pos, 2, v.month)) return std::nullopt;
  if (pos >= text.size() || text[pos] != sep) return std::nullopt;
  ++pos;
  if (!readNumber(text, pos, 2, v.day)) return std::nullopt;
  size_t afterDate = pos;
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  if (pos < text.size()) {
    // A non-blank character right after the day, as in "2024-1-5T08:00", is refused.
    if (pos == afterDate) return std::nullopt;  // time glued to the date
    if (!readNumber(text, pos, 2, v.hour)) return std::nullopt;
    if (pos >= text.size() || text[pos] != ':') return std::nullopt;
    ++pos;
    if (!readNumber(text, pos, 2, v.minute)) return std::nullopt;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!readNumber(text, pos, 2, v.second)) return std::nullopt;
    }
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    if (pos != text.size()) return std::nullopt;
  }
  // readNumber reads digits only, so no field can be negative and only the upper bounds need
  // checking. Without a time part, hour, minute and second keep their default 0, which is
  // midnight.
  if (v.year < 100 || v.month < 1 || v.month > 12) return std::nullopt;
  if (v.day < 1 || v.day > daysInMonth(v.year, v.month)) return std::nullopt;
  if (v.hour > 23 || v.minute > 59 || v.second > 59) return std::nullopt;
  return v;
}

// Whole days since the epoch times 86400, plus the time of day: 1970-01-02 00:00:01 gives 86401.
int64_t toCalendarSeconds(const LocalDateTime& v) {
  return daysFromCivil(v.year, static_cast<unsigned>(v.month), static_cast<unsigned>(v.day)) * kSecondsPerDay +
         v.hour * 3600 + v.minute * 60 + v.second;
}

LocalDateTime fromCalendarSeconds(int64_t seconds) {
  int64_t days = seconds / kSecondsPerDay;
  int64_t rest = seconds % kSecondsPerDay;
  // C++ division truncates toward zero, so a negative count leaves a negative remainder that is
  // moved into the previous day. For example, -1 gives days 0 and rest -1, which becomes days -1
  // and rest 86399, that is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  LocalDateTime v;
  int64_t year = 0;
  civilFromDays(days, year, v.month, v.day);
  // Saturated rather than wrapped, so that a range check on it sees a year
  // out of range as out of range.
  v.year = static_cast<int>(std::clamp<int64_t>(year, INT_MIN, INT_MAX));
  v.hour = static_cast<int>(rest / 3600);
  v.minute = static_cast<int>(rest % 3600 / 60);
  v.second = static_cast<int>(rest % 60);
  return v;
}

std::string formatDateTime(const LocalDateTime& v, const char* format) {
  std::tm tm{};
  tm.tm_year = v.year - 1900;
  tm.tm_mon = v.month - 1;
  tm.tm_mday = v.day;
  tm.tm_hour = v.hour;
  tm.tm_min = v.minute;
  tm.tm_sec = v.second;
  const int64_t days = daysFromCivil(v.year, static_cast<unsigned>(v.month), static_cast<unsigned>(v.day));
  // The +7 keeps a negative day count's remainder in range: days 0 gives 4, and days -1 gives
  // (-1+7+4)%7 = 3.
  tm.tm_wday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  // Zero-based day of the year, counted from January 1 of the same year.
  tm.tm_yday = static_cast<int>(days - daysFromCivil(v.year, 1, 1));
  char buffer[128];
  // strftime returns 0 when the output would not fit in 128 bytes, and the result is then an empty
  // string.
  size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
  return std::string(buffer, n);
}

long DateDiff(char unit, std::string_view first, std::string_view second) {
  // An unknown unit returns before either text is parsed, so it never reads the clock.
  switch (unit) {
    case 'd': case 'D': case 'h': case 'H': case 'm': case 'M': case 's': case 'S': break;
    default: return 0;
  }
  // Each unreadable text gets its own reading of the clock.
  const LocalDateTime a = parseDateTime(first).value_or(now());
  const LocalDateTime b = parseDateTime(second).value_or(now());
  // Integer division truncates toward zero, as the difference is meant to.
  return static_cast<long>((toCalendarSeconds(b) - toCalendarSeconds(a)) / unitSeconds(unit));
}

LocalDateTime DateAdd(char unit, int64_t n, std::string_view text) {
  std::optional<LocalDateTime> value = parseDateTime(text);
  if (!value) throw BadDateTime("not a date-time: " + std::string(text));
  // Years 100..9999 lie about 3.2e11 seconds apart, so a larger step leaves them
  // whatever the start; refusing it first keeps the product from overflowing.
  constexpr int64_t kMaxStepSeconds = 400'000'000'000;
  const int64_t step = unitSeconds(unit);
  // Compares n with the limit divided by the step, so n*step is never computed when it could
  // overflow. For 'd' the limit is 400e9/86400, which is 4629629 days.
  if (n > kMaxStepSeconds / step || n < -kMaxStepSeconds / step) throw BadDateTime("date-time out of range");
  const LocalDateTime result = fromCalendarSeconds(toCalendarSeconds(*value) + n * step);
  // Checked after the arithmetic: a start in range plus a step within the limit stays inside
  // int64, and fromCalendarSeconds saturates the year.
  if (result.year < 100 || result.year > 9999) throw BadDateTime("date-time out of range");
  return result;
}

std::string TimeAdd(std::string_view hhmm, int64_t minutes) {
  // The base day alone would read as midnight; a missing time is no time.
  if (hhmm.find_first_not_of(" \t") == std::string_view::npos) throw BadDateTime("no time of day");
  // Only the minutes within a day move the clock; whole days of them would
  // only carry the base day out of the calendar's range.
  return formatDateTime(DateAdd('m', minutes % kMinutesPerDay, timeOnBaseDay(hhmm)), "%H:%M");
}

// The reduced count lies within ±1439, so negating it cannot overflow even for the smallest int64.
std::string TimeSub(std::string_view hhmm, int64_t minutes) { return TimeAdd(hhmm, -(minutes % kMinutesPerDay)); }

long TimeDiff(std::string_view first, std::string_view second) {
  if (first.empty() || second.empty()) return 0;
  const std::string a = timeOnBaseDay(first), b = timeOnBaseDay(second);
  // Both texts are checked first so that DateDiff's fallback to the current time is never reached.
  // Seconds in the texts are truncated away by the minute division.
  if (!parseDateTime(a) || !parseDateTime(b)) return 0;
  return DateDiff('m', a, b);
}

bool isTimeOfDay(std::string_view text) {
  // Exactly five characters with no blanks, so "8:05" and " 08:05" fail even though parseDateTime
  // would accept them.
  if (text.size() != 5 || text[2] != ':') return false;
  for (size_t i : {0, 1, 3, 4})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  const int hour = (text[0] - '0') * 10 + (text[1] - '0');
  const int minute = (text[3] - '0') * 10 + (text[4] - '0');
  return hour <= 23 && minute <= 59;
}

std::optional<std::string> normaliseDate(std::string_view text) {
  std::optional<LocalDateTime> value = parseDateTime(text);
  if (!value) return std::nullopt;
  // Any time part is dropped and month and day are zero-padded: "2024/1/5 08:00" gives
  // "2024-01-05".
  return formatDateTime(*value, "%Y-%m-%d");
}

}  // namespace zentu::attendance
