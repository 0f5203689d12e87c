// Calendar arithmetic of the patrol run: reading the client's date texts,
// stepping whole days, and moving a time of day by minutes with wrap-around.
// Plain values only; no clock other than the one passed in.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentu::patrol {

// A local date and time to the second.
struct Moment {
  int64_t dayNumber = 0;  // days since 1970-01-01 in the proleptic Gregorian calendar
  int32_t secondOfDay = 0;
};

// Reads "YYYY-MM-DD" (or with '/' between the parts, one- or two-digit month and
// day), optionally followed by a time "HH:MM" or "HH:MM:SS". Surrounding blanks
// are allowed. Anything else, or a date that does not exist, gives nothing.
std::optional<Moment> parseMoment(std::string_view text);

// The local date and time now.
Moment localNow();

// Whole days from start to end, truncated toward zero (an end earlier in the
// day than the start counts the partial day as nothing).
int64_t wholeDaysBetween(const Moment& start, const Moment& end);

// "%Y-%m-%d" of a day number.
std::string dayText(int64_t dayNumber);

// A time of day in seconds since midnight, "%H:%M:%S".
std::string timeOfDayText(int32_t secondOfDay);

// The time of day reached after moving `minutes` (either sign) from
// secondOfDay, wrapped into 0..86399 as a clock would show it.
int32_t advanceTimeOfDay(int32_t secondOfDay, int64_t minutes);

}  // namespace zentu::patrol
