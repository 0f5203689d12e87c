/*
 * Evaluates one shift day and always writes a row. With no KAOQ_DBPB schedule for the day, the row
 * gets rest code 4 and lang(6). With a scheduled shift that is missing from KAOQ_DBBC, it gets
 * code 5 and lang(7). Otherwise each existing period of the shift is matched with DealOn and
 * DealOff, in period order. Overtime periods add their punch span to the overtime minutes; regular
 * periods add absence, attendance and leave.
 */
#include "attendance/shift_day.h"

#include <cstdlib>

#include "attendance/attendance_db.h"
#include "attendance/date_time_text.h"
#include "attendance/result_row.h"
#include "platform/common/strprintf.h"
#include "platform/common/textnum.h"

namespace zentu::attendance {

namespace {

constexpr int kMaxPeriods = 4;

// One KAOQ_DBBC row read by position: flag0, then begin, end and flag of each
// period (period 1's flag is always "0").
struct Shift {
  // Index 0 is flag0, then begin, end and flag for each period: period 2 uses 4, 5 and 6.
  std::array<std::string, 13> text;
  int punchesPerDay = 0;  // skcs

  // Any flag0 other than "0" turns every period into overtime.
  bool allOvertime() const { return text[0] != "0"; }
  const std::string& begin(int k) const { return text[3 * (k - 1) + 1]; }
  const std::string& end(int k) const { return text[3 * (k - 1) + 2]; }
  const std::string& flag(int k) const { return text[3 * (k - 1) + 3]; }
  // Period 1 always exists; period k when the day expects more than 2(k-1) punches.
  bool exists(int k) const { return k == 1 || punchesPerDay > 2 * (k - 1); }
  bool isOvertime(int k) const { return allOvertime() || flag(k) != "0"; }
  // Counts existing periods that are not overtime. It is the divisor for attendedFraction and half
  // of the n passed to the matching steps.
  int regularPeriods() const {
    if (allOvertime()) return 0;
    int count = 0;
    for (int k = 1; k <= kMaxPeriods; ++k)
      if (exists(k) && !isOvertime(k)) ++count;
    return count;
  }
};

int atoiOf(const PeriodRecord& r, PeriodRecord::Index i) { return parseSigned32(r.text[i]); }
double atofOf(const PeriodRecord& r, PeriodRecord::Index i) { return parseLeadingDecimal(r.text[i]).value_or(0); }

}  // namespace

void evaluateShiftDay(CAttendanceDb& db, const ShiftSettings& settings, long id, const std::string& card,
                      const std::string& day) {
  ResultRow row;
  row.employeeId = id;
  row.day = day;
  // 0 stays in bcbh when no schedule is found.
  row.shiftNo = 0;
  std::string isRestText, restName, punchesText;

  oledb2::CADORecordset rs(&db.database());
  // datediff('d') = 0 matches a schedule on the same day whatever its time part.
  rs.Open(strprintf("select bcbh from KAOQ_DBPB where gzbhid=%d and datediff('d',ftime,#%s#)=0", static_cast<int>(id),
                    day.c_str()));
  if (rs.IsEOF()) {
    rs.Close();
    isRestText = "4";
    restName = db.lang(6);
  } else {
    long shiftNo = 0;
    rs.FieldValue("bcbh", shiftNo);
    rs.Close();
    row.shiftNo = shiftNo;

    // The constant '0' as flag1 gives period 1 the same three-field layout as the others.
    rs.Open(strprintf("select flag0,tb1,te1,'0' as flag1,tb2,te2,flag2,tb3,te3,flag3,tb4,te4,flag4,skcs from "
                      "KAOQ_DBBC where bcbh=%d",
                      static_cast<int>(shiftNo)));
    if (rs.IsEOF()) {
      rs.Close();
      isRestText = "5";
      restName = db.lang(7);
    } else {
      Shift shift;
      for (int i = 0; i < 13; ++i) rs.FieldValue(i, shift.text[i]);
      // The first 13 fields are read by position and skcs by name.
      rs.FieldValue("skcs", shift.punchesPerDay);
      rs.Close();
      punchesText = strprintf("%d", shift.punchesPerDay);

      const int regular = shift.regularPeriods();
      const int n = 2 * regular;
      const int ltime = parseSigned32(settings[ShiftSettings::ltime]);
      const int etime = parseSigned32(settings[ShiftSettings::etime]);
      const int xtime = parseSigned32(settings[ShiftSettings::xtime]);
      const std::string overtimeStatus = strprintf("(%s)", db.lang(4).c_str());

      // Stops at the first missing period; exists also holds for every period before it.
      for (int k = 1; k <= kMaxPeriods && shift.exists(k); ++k) {
        const std::string lower = k == 1 ? "00:00" : shift.end(k - 1);
        // The clock-in window opens at the previous period's end (00:00 for period 1). The
        // clock-out window closes at the next period's begin, or at 23:59 for the last period
        // expected by skcs and for period 4.
        const std::string upper = (shift.punchesPerDay == 2 * k || k == kMaxPeriods) ? "23:59" : shift.begin(k + 1);
        const PeriodRecord in = db.DealOn(id, card, day, lower, shift.begin(k), ltime, shift.end(k), xtime, n);
        const PeriodRecord out = db.DealOff(id, card, day, shift.begin(k), shift.end(k), etime, upper, xtime, n);

        std::string* texts = &row.periodTexts[4 * (k - 1)];
        texts[0] = in.time();
        texts[1] = in.status();
        texts[2] = out.time();
        texts[3] = out.status();

        // Late, early and absent figures are summed for every period, overtime ones included.
        row.lateMinutes += atoiOf(in, PeriodRecord::Minutes);
        row.earlyMinutes += atoiOf(out, PeriodRecord::Minutes);
        row.absentCount += atoiOf(in, PeriodRecord::Absent) + atoiOf(out, PeriodRecord::Absent);
        row.lateCount += atoiOf(in, PeriodRecord::LateOrEarly);
        row.earlyCount += atoiOf(out, PeriodRecord::LateOrEarly);

        if (shift.isOvertime(k)) {
          texts[1] = overtimeStatus;
          texts[3] = overtimeStatus;
          // TimeDiff gives 0 when either punch time is missing or unreadable, so a missing punch
          // adds no overtime.
          row.overtimeMinutes += TimeDiff(in.time(), out.time());
        } else {
          row.absence += atofOf(in, PeriodRecord::AbsenceFraction) + atofOf(out, PeriodRecord::AbsenceFraction);
          row.attended += db.attendedFraction(regular, in.status(), out.status());
          row.leaveCount += atoiOf(in, PeriodRecord::Leave) + atoiOf(out, PeriodRecord::Leave);
        }
      }
      isRestText = "0";
      restName.clear();
    }
  }

  // Rest code 0 marks a day with a shift. num is the shift's skcs.
  row.isRest = truncateToShort(parseSigned32(isRestText));
  row.restName = restName;
  row.num = truncateToShort(parseSigned32(punchesText));
  writeResultRow(db, row);
}

}  // namespace zentu::attendance
