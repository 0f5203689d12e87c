/*
 * Evaluates one fixed-hours day from the kaoq_zcb settings held as text. num 2 selects one period
 * from begintime to endtime; any other value selects morning and afternoon periods. Each period
 * gets a DealOn and then a DealOff call, in period order, and their per-period fields are summed
 * into a ResultRow. Overtime is then taken from DealAdd starting at the last period end plus
 * atime, and the row is written. badPeriodTime uses the same num test, so a caller can check the
 * times the evaluation will use before running it.
 */
#include "attendance/fixed_hours_day.h"

#include <cstdlib>
#include <vector>

#include "attendance/attendance_db.h"
#include "attendance/date_time_text.h"
#include "attendance/result_row.h"
#include "platform/common/textnum.h"

namespace zentu::attendance {

namespace {
using S = FixedHoursSettings;

int intSetting(const FixedHoursSettings& s, S::Column c) { return parseSigned32(s[c]); }
// A setting or record field that does not start with a decimal number counts as 0.
double realSetting(const FixedHoursSettings& s, S::Column c) { return parseLeadingDecimal(s[c]).value_or(0); }
double number(const PeriodRecord& r, PeriodRecord::Index i) { return parseLeadingDecimal(r.text[i]).value_or(0); }

constexpr int kMinutesPerDay = 24 * 60;

// Start of overtime: the last period end plus atime. A start that would fall
// outside the day (wrapping past midnight) has no overtime to measure.
std::optional<std::string> overtimeStart(const std::string& lastEnd, int atime) {
  if (!isTimeOfDay(lastEnd)) return std::nullopt;
  // isTimeOfDay has already fixed the layout, so the hours sit at offsets 0–1 and the minutes at
  // 3–4: "17:00" gives 1020.
  const long endMinutes = std::atol(lastEnd.substr(0, 2).c_str()) * 60 + std::atol(lastEnd.substr(3, 2).c_str());
  const long start = endMinutes + atime;
  // With atime 30, "17:00" gives 1050, which is inside the day, so TimeAdd returns "17:30". With
  // "23:45" it gives 1455, which is past midnight, so there is no overtime. A negative atime that
  // reaches below 0 also gives none.
  if (start < 0 || start >= kMinutesPerDay) return std::nullopt;
  return TimeAdd(lastEnd, atime);
}
}  // namespace

// The same test as the n == 2 branch of the evaluation, so the check and the evaluation agree on
// which columns matter.
bool FixedHoursSettings::onePeriod() const { return parseSigned32(text[num]) == 2; }

std::optional<std::string> FixedHoursSettings::badPeriodTime() const {
  static constexpr Column onePeriodTimes[] = {begintime, endtime};
  static constexpr Column twoPeriodTimes[] = {mbegintime, mendtime, abegintime, aendtime};
  auto check = [&](auto& columns) -> std::optional<std::string> {
    for (Column c : columns)
      if (!isTimeOfDay(text[c])) return text[c];
    return std::nullopt;
  };
  // Returns the offending text itself, and only for the columns of the chosen layout.
  return onePeriod() ? check(onePeriodTimes) : check(twoPeriodTimes);
}

void evaluateFixedHoursDay(CAttendanceDb& db, const FixedHoursSettings& s, long id, const std::string& card,
                           const std::string& day) {
  const int n = intSetting(s, S::num);
  const int ltime = intSetting(s, S::ltime), ltime1 = intSetting(s, S::ltime1);
  const int etime = intSetting(s, S::etime), etime1 = intSetting(s, S::etime1);

  // Clock-ins and clock-outs in the order they are matched: each step marks the
  // punches it used, so a later one only sees the punches after them.
  std::vector<PeriodRecord> clockIns, clockOuts;
  ResultRow row;
  std::string lastEnd;
  // One period: the clock-in window opens at 00:00 and the clock-out window closes at 23:59.
  if (n == 2) {
    clockIns.push_back(db.DealOn(id, card, day, "00:00", s[S::begintime], ltime, s[S::endtime], ltime1, n));
    clockOuts.push_back(db.DealOff(id, card, day, s[S::begintime], s[S::endtime], etime, "23:59", etime1, 2));
    row.attended = db.attendedFraction(1, clockIns[0].status(), clockOuts[0].status());
    lastEnd = s[S::endtime];
  } else {
    // Each window is bounded by the neighbouring period: the morning clock-out must come before
    // abegintime, and the afternoon clock-in after mendtime. The calls must stay in this order,
    // because each one only sees the punches left unused by the earlier ones.
    clockIns.push_back(db.DealOn(id, card, day, "00:00", s[S::mbegintime], ltime, s[S::mendtime], ltime1, n));
    clockOuts.push_back(db.DealOff(id, card, day, s[S::mbegintime], s[S::mendtime], etime, s[S::abegintime], etime1, n));
    clockIns.push_back(db.DealOn(id, card, day, s[S::mendtime], s[S::abegintime], ltime, s[S::aendtime], ltime1, n));
    clockOuts.push_back(db.DealOff(id, card, day, s[S::abegintime], s[S::aendtime], etime, "23:59", etime1, n));
    // Each half is weighted as one of 2 periods.
    row.attended = db.attendedFraction(2, clockIns[0].status(), clockOuts[0].status()) +
                   db.attendedFraction(2, clockIns[1].status(), clockOuts[1].status());
    lastEnd = s[S::aendtime];
  }

  const std::string& absent = db.lang(5);
  const double ktime1 = realSetting(s, S::ktime1), ktime2 = realSetting(s, S::ktime2);
  // Periods are laid out as in-time, in-status, out-time and out-status. One period fills texts
  // 0–3 and leaves 4–15 empty.
  for (size_t p = 0; p < clockIns.size(); ++p) {
    const PeriodRecord& in = clockIns[p];
    const PeriodRecord& out = clockOuts[p];
    row.periodTexts[4 * p + 0] = in.time();
    row.periodTexts[4 * p + 1] = in.status();
    row.periodTexts[4 * p + 2] = out.time();
    row.periodTexts[4 * p + 3] = out.status();
    row.lateMinutes += number(in, PeriodRecord::Minutes);
    row.earlyMinutes += number(out, PeriodRecord::Minutes);
    row.absentCount += number(in, PeriodRecord::Absent) + number(out, PeriodRecord::Absent);
    row.lateCount += number(in, PeriodRecord::LateOrEarly);
    row.earlyCount += number(out, PeriodRecord::LateOrEarly);
    row.leaveCount += number(in, PeriodRecord::Leave) + number(out, PeriodRecord::Leave);
    // An absent clock-in costs ktime1 and an absent clock-out ktime2. With both at 0.5, a fully
    // absent period adds 1.0.
    if (in.status() == absent) row.absence += ktime1;
    if (out.status() == absent) row.absence += ktime2;
  }

  if (std::optional<std::string> start = overtimeStart(lastEnd, intSetting(s, S::atime)))
    row.overtimeMinutes = db.DealAdd(card, day, *start);

  row.employeeId = id;
  row.day = day;
  // Stored as num in the row, held at the limits of a short.
  row.num = truncateToShort(n);
  writeResultRow(db, row);
}

}  // namespace zentu::attendance
