/*
 * Implements the dialect's date rules on a six-field struct, counting from day 0 through the
 * calendar helper's day numbers. A small Scanner feeds parseDate and parseTime, parseJetDateTime
 * joins them, and isValid checks the result last. Fixed-length units and day numbers pass through
 * whole serial seconds, while month-based units work on month counts. floorDiv keeps day and unit
 * boundaries right before day 0.
 */
#include "platform/dataaccess/jet_datetime.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <vector>

#include "platform/common/civil_calendar.h"
#include "platform/common/strprintf.h"

namespace zentu::dataaccess {
namespace {

using calendar::civilFromDays;
using calendar::daysFromCivil;
using calendar::daysInMonth;

// Holds parsed values to years 100..9999 and real calendar days, so February 30 or hour 24 fail.
bool isValid(const JetDateTime& v) {
  return v.year >= 100 && v.year <= 9999 && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
         v.day <= daysInMonth(v.year, v.month) && v.hour >= 0 && v.hour <= 23 && v.minute >= 0 &&
         v.minute <= 59 && v.second >= 0 && v.second <= 59;
}

const int64_t kDayZero = daysFromCivil(1899, 12, 30);

// Rounds toward negative infinity: floorDiv(-1, 86400) is -1 where -1 / 86400 is 0, so a second
// before day 0 falls on the day before.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A date text split into runs of digits and the separators between them.
struct Scanner {
  std::string_view text;
  size_t pos = 0;
  void skipBlanks() {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  // Reads a digit run of any length but accumulates only nine digits, so value cannot overflow;
  // digits reports the full run, and an empty or longer run fails.
  bool number(int& value, int& digits) {
    size_t start = pos;
    int64_t v = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      if (pos - start < 9) v = v * 10 + (text[pos] - '0');
      ++pos;
    }
    digits = static_cast<int>(pos - start);
    value = static_cast<int>(v);
    return digits > 0 && digits <= 9;
  }
  bool accept(char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool atEnd() const { return pos >= text.size(); }
};

bool parseDate(Scanner& s, JetDateTime& out) {
  int a, b, c, da, db, dc;
  if (!s.number(a, da)) return false;
  char sep = s.pos < s.text.size() ? s.text[s.pos] : '\0';
  if (sep != '-' && sep != '/') return false;
  ++s.pos;
  if (!s.number(b, db) || !s.accept(sep) || !s.number(c, dc)) return false;
  // Field widths decide the order; month/day/year is taken with '-' only when its year has three
  // or more digits.
  if (da >= 3) {  // year first
    out.year = a, out.month = b, out.day = c;
  } else if (sep == '/' || dc >= 3) {  // month/day/year
    out.month = a, out.day = b, out.year = c;
    // Two-digit years pivot at 30: 29 gives 2029, 30 gives 1930.
    if (dc <= 2) out.year = c < 30 ? 2000 + c : 1900 + c;
  } else {
    return false;
  }
  // The middle field, month or day, takes at most two digits; other widths are left to isValid's
  // ranges.
  return db <= 2;
}

bool parseTime(Scanner& s, JetDateTime& out) {
  int h, m, sec = 0, dh, dm, ds;
  if (!s.number(h, dh) || dh > 2 || !s.accept(':') || !s.number(m, dm) || dm > 2) return false;
  if (s.accept(':')) {
    if (!s.number(sec, ds) || ds > 2) return false;
    // Fraction digits are required after the point but dropped: 10:00:05.75 keeps second 5.
    if (s.accept('.')) {
      int frac, df;
      if (!s.number(frac, df)) return false;
    }
  }
  s.skipBlanks();
  std::string_view rest = s.text.substr(s.pos);
  if (rest.size() >= 2 && (equalsIgnoreCase(rest.substr(0, 2), "AM") || equalsIgnoreCase(rest.substr(0, 2), "PM"))) {
    if (h < 1 || h > 12) return false;
    bool pm = equalsIgnoreCase(rest.substr(0, 2), "PM");
    // 12 AM becomes 0, 12 PM stays 12, 3 PM becomes 15; other hours were refused above.
    h = h % 12 + (pm ? 12 : 0);
    s.pos += 2;
  }
  out.hour = h, out.minute = m, out.second = sec;
  return true;
}

}  // namespace

std::optional<JetDateTime> parseJetDateTime(std::string_view text) {
  Scanner s{text};
  s.skipBlanks();
  JetDateTime value;
  size_t start = s.pos;
  bool haveDate = parseDate(s, value);
  if (!haveDate) {
    // A failed date may have moved the scanner and filled fields, so both are reset and the text
    // is reread as a time on day 0.
    s.pos = start;
    value = JetDateTime{};
  } else {
    size_t before = s.pos;
    s.skipBlanks();
    // A 'T' joins date and time only directly after the date; after a blank it reaches parseTime,
    // which refuses it.
    if (!s.atEnd() && s.text[s.pos] == 'T' && s.pos == before) ++s.pos;
  }
  if (!s.atEnd()) {
    if (!parseTime(s, value)) return std::nullopt;
  } else if (!haveDate) {
    return std::nullopt;
  }
  s.skipBlanks();
  if (!s.atEnd() || !isValid(value)) return std::nullopt;
  return value;
}

std::string formatCanonical(const JetDateTime& v) {
  return strprintf("%04d-%02d-%02d %02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute, v.second);
}

int64_t toSerialSeconds(const JetDateTime& v) {
  int64_t days = daysFromCivil(v.year, static_cast<unsigned>(v.month), static_cast<unsigned>(v.day)) - kDayZero;
  return days * 86400 + v.hour * 3600 + v.minute * 60 + v.second;
}

std::optional<JetDateTime> fromSerialSeconds(int64_t seconds) {
  // Years 100..9999 lie within four million days of day 0; a number far beyond
  // is refused before the day arithmetic below could overflow.
  constexpr int64_t kSecondsBound = int64_t{4'000'000} * 86400;
  if (seconds > kSecondsBound || seconds < -kSecondsBound) return std::nullopt;
  int64_t days = floorDiv(seconds, 86400);
  int64_t rest = seconds - days * 86400;
  JetDateTime v;
  int64_t year = 0;
  civilFromDays(days + kDayZero, year, v.month, v.day);
  if (year < 100 || year > 9999) return std::nullopt;
  v.year = static_cast<int>(year);
  v.hour = static_cast<int>(rest / 3600);
  v.minute = static_cast<int>(rest / 60 % 60);
  v.second = static_cast<int>(rest % 60);
  return v;
}

double toDayNumber(const JetDateTime& v) {
  int64_t total = toSerialSeconds(v);
  int64_t days = floorDiv(total, 86400);
  double fraction = static_cast<double>(total - days * 86400) / 86400.0;
  // The fraction is always time since midnight, subtracted from negative days: day -1 at 06:00 is
  // -1 - 0.25 = -1.25.
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

std::optional<JetDateTime> fromDayNumber(double dayNumber) {
  if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 3.0e6) return std::nullopt;
  double whole = std::trunc(dayNumber);
  double fraction = std::fabs(dayNumber - whole);
  // The fraction always adds time, mirroring toDayNumber: -1.25 gives -86400 + 21600 seconds;
  // rounding up to 86400 rolls into the next day.
  int64_t seconds = static_cast<int64_t>(whole) * 86400 + static_cast<int64_t>(std::llround(fraction * 86400.0));
  return fromSerialSeconds(seconds);
}

std::optional<int64_t> jetDateDiff(std::string_view unit, const JetDateTime& a, const JetDateTime& b) {
  int64_t sa = toSerialSeconds(a), sb = toSerialSeconds(b);
  if (equalsIgnoreCase(unit, "s")) return sb - sa;
  // Units that split time evenly compare floored counts, so 23:59:30 to 00:00:10 the next day is 1
  // in d, h and n; 'y' counts like days.
  if (equalsIgnoreCase(unit, "n")) return floorDiv(sb, 60) - floorDiv(sa, 60);
  if (equalsIgnoreCase(unit, "h")) return floorDiv(sb, 3600) - floorDiv(sa, 3600);
  if (equalsIgnoreCase(unit, "d") || equalsIgnoreCase(unit, "y")) return floorDiv(sb, 86400) - floorDiv(sa, 86400);
  if (equalsIgnoreCase(unit, "m")) return (int64_t{b.year} * 12 + b.month) - (int64_t{a.year} * 12 + a.month);
  if (equalsIgnoreCase(unit, "q"))
    return (int64_t{b.year} * 4 + (b.month - 1) / 3) - (int64_t{a.year} * 4 + (a.month - 1) / 3);
  if (equalsIgnoreCase(unit, "yyyy")) return int64_t{b.year} - a.year;
  return std::nullopt;
}

std::optional<JetDateTime> jetDateAdd(std::string_view unit, int64_t count, const JetDateTime& base) {
  int64_t step = 0;
  int64_t months = 0;
  if (equalsIgnoreCase(unit, "s")) step = 1;
  else if (equalsIgnoreCase(unit, "n")) step = 60;
  else if (equalsIgnoreCase(unit, "h")) step = 3600;
  else if (equalsIgnoreCase(unit, "d") || equalsIgnoreCase(unit, "y") || equalsIgnoreCase(unit, "w")) step = 86400;
  else if (equalsIgnoreCase(unit, "ww")) step = 7 * 86400;
  else if (equalsIgnoreCase(unit, "m")) months = 1;
  else if (equalsIgnoreCase(unit, "q")) months = 3;
  else if (equalsIgnoreCase(unit, "yyyy")) months = 12;
  else return std::nullopt;
  // Bound the count so the arithmetic below cannot overflow; anything this far
  // out lies beyond year 9999 anyway.
  if (count > 4'000'000'000'000LL || count < -4'000'000'000'000LL) return std::nullopt;
  if (step != 0) return fromSerialSeconds(toSerialSeconds(base) + count * step);
  // Months are counted from year 0 so floorDiv handles going back: January minus one month gives
  // December of the year before.
  int64_t total = int64_t{base.year} * 12 + (base.month - 1) + count * months;
  int64_t year = floorDiv(total, 12);
  if (year < 100 || year > 9999) return std::nullopt;
  JetDateTime v = base;
  v.year = static_cast<int>(year);
  v.month = static_cast<int>(total - year * 12) + 1;
  // The day is cut to the new month: the 31st plus one month lands on the 28th or 29th; the time
  // carries over.
  v.day = std::min(v.day, daysInMonth(v.year, v.month));
  return v;
}

std::optional<int32_t> jetRoundToLong(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double rounded = std::nearbyint(value);  // default rounding mode: half to even
  // nearbyint follows the current rounding mode, so exact halves take the even neighbour here:
  // -2.5 has floor -3, which is odd, giving -2.
  if (std::fabs(value - std::trunc(value)) == 0.5) {
    double lower = std::floor(value);
    rounded = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
  }
  // Checked after rounding: 2147483647.5 rounds to 2147483648 and fails.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(rounded);
}

JetDateTime localNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  JetDateTime v;
  v.year = tm.tm_year + 1900, v.month = tm.tm_mon + 1, v.day = tm.tm_mday;
  // tm_sec can be 60 at a leap second; clamping keeps the value within isValid's range.
  v.hour = tm.tm_hour, v.minute = tm.tm_min, v.second = std::min(tm.tm_sec, 59);
  return v;
}

}  // namespace zentu::dataaccess
