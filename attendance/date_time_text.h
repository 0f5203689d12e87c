// Date and time arithmetic on the texts the attendance engine works with: dates
// "YYYY-MM-DD", times of day "HH:MM", and date-times "Y-M-D H:M[:S]".
//
// Values are local wall-clock times taken at face value: a difference is computed
// on the calendar (proleptic Gregorian), so a day is always 86400 seconds and a
// daylight-saving change never makes a whole day count as 23 hours.
// Not the SQL dialect's date functions (platform/dataaccess/jet_datetime.h) on
// purpose: those read many more forms and count unit boundaries crossed, where
// the engine wants strict "Y-M-D" texts and whole elapsed units.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentu::attendance {

struct LocalDateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Thrown by DateAdd (and so TimeAdd, TimeSub) for a text that is not a date-time.
class BadDateTime : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Accepts "Y-M-D" or "Y/M/D" (year 100..9999, month and day one or two digits),
// optionally followed by blanks and "H:M" or "H:M:S"; surrounding blanks are
// ignored. Anything else, or a day that is not on the calendar, gives nothing.
std::optional<LocalDateTime> parseDateTime(std::string_view text);

// Seconds since 1970-01-01 00:00:00 on the calendar, and back.
int64_t toCalendarSeconds(const LocalDateTime& value);
LocalDateTime fromCalendarSeconds(int64_t seconds);

// strftime of the value (weekday filled in, so "%w" works).
std::string formatDateTime(const LocalDateTime& value, const char* format);

// (second - first) in whole units, truncated toward zero: 'd' days, 'h' hours,
// 'm' minutes, 's' seconds (either case); any other unit gives 0. A text that
// cannot be read stands for the current local time.
long DateDiff(char unit, std::string_view first, std::string_view second);

// The date-time plus n days ('d'), hours ('h'), minutes ('m') or, for any other
// unit, seconds. Throws BadDateTime when the text cannot be read or the result
// leaves the years 100..9999.
LocalDateTime DateAdd(char unit, int64_t n, std::string_view text);

// Time of day plus or minus n minutes, written "%H:%M"; wraps past midnight.
// Throw BadDateTime when the time cannot be read (an empty text included).
std::string TimeAdd(std::string_view hhmm, int64_t minutes);
std::string TimeSub(std::string_view hhmm, int64_t minutes);

// Minutes from the first time of day to the second, negative when the second is
// earlier. 0 when either text is empty or is not a time of day, so that a missing
// punch never turns into a difference against the current clock.
long TimeDiff(std::string_view first, std::string_view second);

// True for a zero-padded "HH:MM" between 00:00 and 23:59: the form that text
// comparisons of times in SQL and in the engine need.
bool isTimeOfDay(std::string_view text);

// A date argument as "YYYY-MM-DD", or nothing when it is not a calendar date
// (a time part is allowed and dropped).
std::optional<std::string> normaliseDate(std::string_view text);

}  // namespace zentu::attendance
