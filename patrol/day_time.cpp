/*
 * Converts the client's date texts into day numbers and seconds of the day, formats them back, and
 * does the run's day counting and wrap-around time arithmetic; only localNow reads the clock.
 */
#include "patrol/day_time.h"

#include <cctype>
#include <ctime>

#include "platform/common/civil_calendar.h"
#include "platform/common/strprintf.h"

namespace zentu::patrol {
namespace {

constexpr int32_t kSecondsPerDay = 86400;

using calendar::civilFromDays;
using calendar::daysFromCivil;
using calendar::daysInMonth;

// Reads 1..maxDigits decimal digits at pos.
bool readNumber(std::string_view text, size_t& pos, int maxDigits, int& value) {
  int digits = 0;
  value = 0;
  // Stops at the first non-digit or after maxDigits, so "20245" gives 2024 and leaves the 5 to
  // fail the separator check.
  while (pos < text.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits > 0;
}

void skipBlanks(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

}  // namespace

// For example, "2024/3/4 9:05" gives 2024-03-04 at 32700 seconds. The second separator must match
// the first, so "2024-03/04" gives nothing.
std::optional<Moment> parseMoment(std::string_view text) {
  size_t pos = 0;
  skipBlanks(text, pos);
  int year, month, day;
  if (!readNumber(text, pos, 4, year) || pos >= text.size()) return std::nullopt;
  const char separator = text[pos];
  if (separator != '-' && separator != '/') return std::nullopt;
  ++pos;
  if (!readNumber(text, pos, 2, month) || pos >= text.size() || text[pos] != separator) return std::nullopt;
  ++pos;
  if (!readNumber(text, pos, 2, day)) return std::nullopt;
  // The date range the database's date type can hold.
  if (year < 100 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;

  int hour = 0, minute = 0, second = 0;
  const size_t afterDate = pos;
  skipBlanks(text, pos);
  // A time needs at least one blank after the date, so "2024-03-0409:00" fails at the final
  // position check. Trailing blanks alone leave the time at midnight.
  if (pos < text.size() && pos > afterDate) {
    if (!readNumber(text, pos, 2, hour) || pos >= text.size() || text[pos] != ':') return std::nullopt;
    ++pos;
    if (!readNumber(text, pos, 2, minute)) return std::nullopt;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!readNumber(text, pos, 2, second)) return std::nullopt;
    }
    // Two digits are read before this range check, so "24:00" is read in full and then rejected
    // here.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    skipBlanks(text, pos);
  }
  if (pos != text.size()) return std::nullopt;
  return Moment{daysFromCivil(year, month, day), hour * 3600 + minute * 60 + second};
}

Moment localNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills a local buffer, so runs on several threads do not share the result.
  localtime_r(&now, &local);
  return Moment{daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec};
}

int64_t wholeDaysBetween(const Moment& start, const Moment& end) {
  const int64_t seconds =
      (end.dayNumber - start.dayNumber) * kSecondsPerDay + (end.secondOfDay - start.secondOfDay);
  // From day 0 at 10:00 to day 1 at 09:00 is 82800 seconds, which counts as 0 days. The reverse is
  // also 0, so only an end a full day or more earlier gives a negative count.
  return seconds / kSecondsPerDay;  // C++ division truncates toward zero
}

std::string dayText(int64_t dayNumber) {
  int64_t y;
  int m, d;
  civilFromDays(dayNumber, y, m, d);
  return strprintf("%04lld-%02d-%02d", static_cast<long long>(y), m, d);
}

std::string timeOfDayText(int32_t secondOfDay) {
  return strprintf("%02d:%02d:%02d", secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

int32_t advanceTimeOfDay(int32_t secondOfDay, int64_t minutes) {
  // Minutes are reduced modulo 1440 first to keep the sum small. Because % keeps the dividend's
  // sign, 00:10 moved by -20 gives -600, which is corrected to 85800 (23:50); 23:50 moved by +20
  // gives 600 (00:10).
  const int64_t moved = (static_cast<int64_t>(secondOfDay) + (minutes % 1440) * 60) % kSecondsPerDay;
  return static_cast<int32_t>(moved < 0 ? moved + kSecondsPerDay : moved);
}

}  // namespace zentu::patrol
