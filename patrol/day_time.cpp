#include "patrol/day_time.h"

#include <cctype>
#include <ctime>

#include "platform/common/strprintf.h"

namespace zentu::patrol {
namespace {

constexpr int32_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

int daysInMonth(int64_t y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads 1..maxDigits decimal digits at pos.
bool readNumber(std::string_view text, size_t& pos, int maxDigits, int& value) {
  int digits = 0;
  value = 0;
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
  if (pos < text.size() && pos > afterDate) {
    if (!readNumber(text, pos, 2, hour) || pos >= text.size() || text[pos] != ':') return std::nullopt;
    ++pos;
    if (!readNumber(text, pos, 2, minute)) return std::nullopt;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!readNumber(text, pos, 2, second)) return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    skipBlanks(text, pos);
  }
  if (pos != text.size()) return std::nullopt;
  return Moment{daysFromCivil(year, month, day), hour * 3600 + minute * 60 + second};
}

Moment localNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Moment{daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec};
}

int64_t wholeDaysBetween(const Moment& start, const Moment& end) {
  const int64_t seconds =
      (end.dayNumber - start.dayNumber) * kSecondsPerDay + (end.secondOfDay - start.secondOfDay);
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
  const int64_t moved = (static_cast<int64_t>(secondOfDay) + (minutes % 1440) * 60) % kSecondsPerDay;
  return static_cast<int32_t>(moved < 0 ? moved + kSecondsPerDay : moved);
}

}  // namespace zentu::patrol
