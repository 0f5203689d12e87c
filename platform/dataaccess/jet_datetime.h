// Date and time arithmetic of the Jet/Access SQL dialect, independent of any
// database engine: lenient reading of date texts, the canonical text form that
// date columns hold, serial day numbers, datediff/dateadd and clng rounding.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentu::dataaccess {

struct JetDateTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  bool operator==(const JetDateTime&) const = default;
};

// Reads "Y-M-D", "Y/M/D", "M/D/Y" (the dialect's native order), each with an
// optional time "H:M" or "H:M:S" (fractions of a second dropped, optional AM/PM),
// or a time alone, which falls on day 0 (1899-12-30) as the dialect stores
// times of day. Fields need not be zero-padded. Invalid dates give nullopt.
std::optional<JetDateTime> parseJetDateTime(std::string_view text);

// "YYYY-MM-DD HH:MM:SS": the one form date and date-time columns hold, so that
// text comparison and equality agree with date order.
std::string formatCanonical(const JetDateTime& value);

// Whole seconds since 1899-12-30 00:00:00 (negative before it).
int64_t toSerialSeconds(const JetDateTime& value);
std::optional<JetDateTime> fromSerialSeconds(int64_t seconds);  // nullopt outside years 100..9999

// The dialect's day number: days since 1899-12-30 with the time of day as the
// fraction. Before day 0 the integer part counts back while the fraction still
// adds time (-1.25 is 1899-12-29 06:00).
double toDayNumber(const JetDateTime& value);
std::optional<JetDateTime> fromDayNumber(double dayNumber);

// datediff(unit, a, b): b - a counted as unit boundaries crossed, so one minute
// across midnight is 1 day. Units: yyyy, q, m, y, d, h, n, s (any case).
// nullopt for an unknown unit.
std::optional<int64_t> jetDateDiff(std::string_view unit, const JetDateTime& a, const JetDateTime& b);

// dateadd(unit, n, d). Months, quarters and years keep the day, cut to the end
// of a shorter month. nullopt for an unknown unit or a result outside 100..9999.
std::optional<JetDateTime> jetDateAdd(std::string_view unit, int64_t count, const JetDateTime& base);

// clng: rounds half to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); nullopt when the
// result does not fit in 32 bits.
std::optional<int32_t> jetRoundToLong(double value);

// The current local time, whole seconds.
JetDateTime localNow();

}  // namespace zentu::dataaccess
