/*
 * Turns a ResultRow into one new kaoq_result record. Named columns are set by name, and the period
 * texts and sums by position. Double sums go into integer columns after truncation and clamping.
 */
#include "attendance/result_row.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "attendance/attendance_db.h"

namespace zentu::attendance {

namespace {
// The 16 period texts take positions 7 to 22; the sums follow from position 23 to 29.
constexpr int kFirstPeriodTextPosition = 7;
constexpr int kLateMinutesPosition = 23;
constexpr int kEarlyMinutesPosition = 24;
constexpr int kOvertimePosition = 25;
constexpr int kAbsencePosition = 26;
constexpr int kAbsentCountPosition = 27;
constexpr int kLateCountPosition = 28;
constexpr int kEarlyCountPosition = 29;

// NaN or infinity becomes 0. Other values are truncated toward zero and then held at the limits:
// 40000.7 gives 32767 for a short, and -2.9 gives -2.
double truncateWithin(double value, double low, double high) {
  if (!std::isfinite(value)) return 0;
  value = std::trunc(value);
  return value < low ? low : value > high ? high : value;
}
}  // namespace

short truncateToShort(double value) {
  return static_cast<short>(
      truncateWithin(value, std::numeric_limits<short>::min(), std::numeric_limits<short>::max()));
}

unsigned long truncateToUnsigned(double value) {
  // Held at the 32-bit maximum, whatever the width of unsigned long, and at 0 below.
  return static_cast<unsigned long>(truncateWithin(value, 0, std::numeric_limits<uint32_t>::max()));
}

void writeResultRow(CAttendanceDb& db, const ResultRow& row) {
  oledb2::CADORecordset rs(&db.database());
  rs.Open("select top 1 * from kaoq_result");
  try {
    rs.AddNew();
    rs.SetFieldValue("gzbhid", row.employeeId);
    rs.SetFieldValue("stime", row.day);
    // Fields that are empty in the row, as on fixed-hours days, are left unset in the record.
    if (row.isRest) rs.SetFieldValue("isrest", *row.isRest);
    if (row.restName) rs.SetFieldValue("restname", *row.restName);
    rs.SetFieldValue("num", row.num);
    if (row.shiftNo) rs.SetFieldValue("bcbh", *row.shiftNo);
    for (size_t i = 0; i < row.periodTexts.size(); ++i)
      rs.SetFieldValue(kFirstPeriodTextPosition + static_cast<int>(i), row.periodTexts[i]);
    rs.SetFieldValue(kLateMinutesPosition, truncateToShort(row.lateMinutes));
    rs.SetFieldValue(kEarlyMinutesPosition, truncateToShort(row.earlyMinutes));
    rs.SetFieldValue(kOvertimePosition, truncateToShort(row.overtimeMinutes));
    // absence and chuqing are written as doubles, without truncation.
    rs.SetFieldValue(kAbsencePosition, row.absence);
    rs.SetFieldValue(kAbsentCountPosition, truncateToShort(row.absentCount));
    rs.SetFieldValue(kLateCountPosition, truncateToShort(row.lateCount));
    rs.SetFieldValue(kEarlyCountPosition, truncateToShort(row.earlyCount));
    rs.SetFieldValue("chuqing", row.attended);
    rs.SetFieldValue("qinjia", truncateToUnsigned(row.leaveCount));
    rs.Update();
  } catch (...) {
    rs.CancelUpdate();
    rs.Close();
    throw;
  }
  rs.Close();
}

}  // namespace zentu::attendance
