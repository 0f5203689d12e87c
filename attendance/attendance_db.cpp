/*
 * Matches one employee's punches and leave against a period's clock-in or clock-out, and works out
 * overtime and attended fractions, all over one ADO connection. DealOn and DealOff each build four
 * SQL texts and hand them to matchPeriod. matchPeriod tries them in order inside guarded and fills
 * a PeriodRecord from the first one that returns a row, or marks the period absent. A punch that
 * is used is marked dealt (deal=1) together with every earlier punch of that card and day. The
 * punch queries look only at deal=0, so a later period cannot take that punch again. Each step
 * opens its queries on one recordset and leaves the final close to guarded.
 */
#include "attendance/attendance_db.h"

#include <cstdlib>

#include "attendance/date_time_text.h"
#include "db/sql_text.h"
#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "platform/common/textnum.h"

namespace zentu::attendance {

using oledb2::CADOException;
using oledb2::CADORecordset;
using zentu::db::sqlText;

namespace {

// Punch and leave queries of the clock-in and clock-out steps.
constexpr const char* kUnusedPunchAfter =
    "select top 1 deal,time8 from KAOQ_DATA where deal=0 and gzkh='%s' and date8=#%s# and time8>'%s' and "
    "time8<='%s' order by time8";
// Leave that covers the limit: begun at or before it and ended after it. Both placeholders get the
// same time.
constexpr const char* kLeaveOverStart =
    "select top 1 lb,time8,end_time8 from KAOQ_QJCC where gzbhid=%d and date8=#%s# and time8<='%s' and "
    "end_time8>'%s'";
// Leave begun after the on-time limit, no later than the late limit, and lasting past the period's
// end; the earliest such leave is taken.
constexpr const char* kLeaveMakingLate =
    "select top 1 lb,time8,end_time8 from KAOQ_QJCC where gzbhid=%d and date8=#%s# and time8>'%s' and "
    "time8<='%s' and end_time8>'%s' order by time8";
// Clock-out window: from the on-time point, inclusive, up to the upper bound, exclusive; the
// earliest punch is taken.
constexpr const char* kUnusedPunchFrom =
    "select top 1 deal,time8 from KAOQ_DATA where deal=0 and gzkh='%s' and date8=#%s# and time8>='%s' and "
    "time8<'%s' order by time8";
// A punch before the on-time point, not before the early point, and after the period's start;
// descending order takes the latest one, the one nearest the end.
constexpr const char* kUnusedPunchEarly =
    "select top 1 deal,time8 from KAOQ_DATA where deal=0 and gzkh='%s' and date8=#%s# and time8<'%s' and "
    "time8>='%s' and time8>'%s' order by time8 desc";
constexpr const char* kLeaveOverEnd =
    "select top 1 lb,time8,end_time8 from KAOQ_QJCC where gzbhid=%d and date8=#%s# and time8<'%s' and "
    "end_time8>='%s'";
// Descending end_time8 picks the leave that reaches furthest, and that end then stands as the
// clock-out time.
constexpr const char* kLeaveMakingEarly =
    "select top 1 lb,time8,end_time8 from KAOQ_QJCC where gzbhid=%d and date8=#%s# and time8<'%s' and "
    "end_time8>='%s' order by end_time8 desc";

// Opens a query and reports whether it has a first row.
bool openFirstRow(CADORecordset& rs, const std::string& sql) {
  rs.Open(sql);
  // On true the recordset stays open on its first row for the caller to read and close.
  return !rs.IsEOF();
}

std::string textOf(CADORecordset& rs, const char* column) {
  std::string value;
  rs.FieldValue(column, value);
  return value;
}

// Worked: n = 2 gives an absence fraction of "0.50". Time is cleared, so the boundary the record
// started with does not remain.
void markAbsent(PeriodRecord& record, const std::string& absentStatus, int n) {
  record.text[PeriodRecord::Status] = absentStatus;
  record.text[PeriodRecord::Time] = "";
  record.text[PeriodRecord::Absent] = "1";
  record.text[PeriodRecord::AbsenceFraction] = formatFixed(1.0 / n, 2);
}

void closeQuietly(CADORecordset& rs) {
  // A failing close must neither hide the step's own error nor fail a step that already succeeded.
  try {
    rs.Close();
  } catch (...) {
  }
}

// Reports a step's failure the way every matching step does. A failure of the
// database ends the run as well (the caller's transaction undoes the employee's
// day): a record filled halfway would be stored as a result that looks
// complete. Any other failure ends only the step, which returns what it has.
template <typename Step>
void guarded(const char* stepName, CADORecordset& rs, Step&& step) {
  try {
    step();
  } catch (const CADOException& e) {
    diag(std::string(stepName) + ":" + e.GetErrorMessage());
    closeQuietly(rs);
    throw;
  } catch (const oledb2::PlatformError&) {
    diag(std::string(stepName) + " Error");
    closeQuietly(rs);
    throw;
  } catch (...) {
    diag(std::string(stepName) + " Error");
  }
  // The leave branches and DealAdd's early return leave the recordset open; this close covers
  // them.
  closeQuietly(rs);
}

}  // namespace

CAttendanceDb::CAttendanceDb(std::string connectionString, LanguageStrings languageStrings)
    : connectionString_(std::move(connectionString)), languageStrings_(std::move(languageStrings)) {}

// close swallows every error, so the destructor cannot throw.
CAttendanceDb::~CAttendanceDb() { close(); }

bool CAttendanceDb::open() {
  try {
    return database_.Open(connectionString_, "", "");
  } catch (const CADOException& e) {
    diag("open:" + e.GetErrorMessage());
    return false;
  }
}

void CAttendanceDb::close() {
  try {
    database_.Close();
  } catch (...) {
  }
}

long CAttendanceDb::execute(const std::string& sql) {
  try {
    database_.Execute(sql);
  } catch (const CADOException& e) {
    diag("execute:" + e.GetErrorMessage());
    throw;
  }
  return database_.GetRecordsAffected();
}

oledb2::FieldVariant CAttendanceDb::readValue(const std::string& sql) {
  CADORecordset rs(&database_);
  oledb2::FieldVariant value;
  // Only column 0 of the first row is read; any further rows are ignored.
  if (openFirstRow(rs, sql)) rs.FieldValue(0, value);
  rs.Close();
  return value;
}

void CAttendanceDb::markPunch(const std::string& card, const std::string& day, const std::string& time) {
  // Marks every punch of the card and day up to time, not only the one used, so earlier stray
  // punches cannot be matched by a later period.
  execute(strprintf("update KAOQ_DATA set deal=1 where gzkh='%s' and date8=#%s# and time8<='%s'",
                    sqlText(card).c_str(), day.c_str(), sqlText(time).c_str()));
}

std::string CAttendanceDb::leaveStatus(size_t languageIndex, const std::string& leaveKind) const {
  // With language string A at the index and leave kind X, the status reads A(X).
  return strprintf("%s(%s)", languageStrings_[languageIndex].c_str(), leaveKind.c_str());
}

// The four queries of one clock-in or clock-out, in the order they are tried.
struct CAttendanceDb::PeriodQueries {
  std::string onTimePunch;
  std::string offTimePunch;       // a late clock-in or an early clock-out
  std::string leaveOverBoundary;  // leave covering the start or the end
  std::string leaveOffTime;       // leave that makes the clock-in late or the clock-out early
  size_t offTimeStatus;           // language string of late (2) or early (3), also for the leave
  const char* leaveTimeColumn;    // the leave's time that stands as the clock-in or clock-out
};

// The record starts with Time set to the boundary and every flag at "0". If a non-database failure
// ends the step, the record is returned as filled so far.
PeriodRecord CAttendanceDb::matchPeriod(const char* stepName, PeriodSide side, const std::string& boundary,
                                        const std::string& card, const std::string& day, int n,
                                        const std::function<PeriodQueries()>& buildQueries) {
  PeriodRecord record(boundary);
  CADORecordset rs(&database_);
  // Late counts from the start to the time found, early from the time found to the end.
  auto setOffTime = [&] {
    // Worked: start 08:00 and a punch at 08:12 give 12 late minutes; end 17:00 and a punch at
    // 16:40 give 20 early minutes.
    const long minutes =
        side == PeriodSide::ClockIn ? TimeDiff(boundary, record.time()) : TimeDiff(record.time(), boundary);
    record.text[PeriodRecord::Minutes] = strprintf("%d", static_cast<int>(minutes));
    record.text[PeriodRecord::LateOrEarly] = "1";
  };
  auto takePunch = [&](const std::string& status, bool offTime) {
    record.text[PeriodRecord::Status] = status;
    // time8 is read before Close, and the recordset is closed before markPunch runs its update on
    // the same connection.
    record.text[PeriodRecord::Time] = textOf(rs, "time8");
    if (offTime) setOffTime();
    rs.Close();
    markPunch(card, day, record.time());
  };
  guarded(stepName, rs, [&] {
    const PeriodQueries q = buildQueries();

    if (openFirstRow(rs, q.onTimePunch)) {
      takePunch(lang(0), false);
      return;
    }
    // Each miss closes the recordset before it is reopened with the next query.
    rs.Close();

    if (openFirstRow(rs, q.offTimePunch)) {
      takePunch(lang(q.offTimeStatus), true);
      return;
    }
    rs.Close();

    if (openFirstRow(rs, q.leaveOverBoundary)) {
      record.text[PeriodRecord::Status] = leaveStatus(1, textOf(rs, "lb"));
      // Leave over the boundary stands as presence at the boundary itself, with no minutes counted
      // and LateOrEarly left at "0".
      record.text[PeriodRecord::Time] = boundary;
      record.text[PeriodRecord::Leave] = "1";
      return;
    }
    rs.Close();

    if (openFirstRow(rs, q.leaveOffTime)) {
      // This status is built from the late or early string, not string 1, so attendedFraction does
      // not count it as leave.
      record.text[PeriodRecord::Status] = leaveStatus(q.offTimeStatus, textOf(rs, "lb"));
      // The leave's time8 (clock-in) or end_time8 (clock-out) stands as the time found, and the
      // late or early minutes are counted from it.
      record.text[PeriodRecord::Time] = textOf(rs, q.leaveTimeColumn);
      setOffTime();
      record.text[PeriodRecord::Leave] = "1";
      return;
    }
    rs.Close();

    // No punch and no leave in any window: the period is absent, with string 5.
    markAbsent(record, lang(5), n);
  });
  return record;
}

PeriodRecord CAttendanceDb::DealOn(long employeeId, const std::string& card, const std::string& day,
                                   const std::string& lower, const std::string& start, int onTimeMinutes,
                                   const std::string& end, int lateMinutes, int n) {
  return matchPeriod("DealOn", PeriodSide::ClockIn, start, card, day, n, [&] {
    // Worked: start 08:00, onTimeMinutes 5 and lateMinutes 30 give (lower, 08:05] as the on-time
    // window and (08:05, 08:30] as the late window.
    const std::string onTimeLimit = TimeAdd(start, onTimeMinutes);
    const std::string lateLimit = TimeAdd(start, lateMinutes);
    const std::string qCard = sqlText(card), qLower = sqlText(lower), qEnd = sqlText(end);
    const int id = static_cast<int>(employeeId);
    return PeriodQueries{
        strprintf(kUnusedPunchAfter, qCard.c_str(), day.c_str(), qLower.c_str(), onTimeLimit.c_str()),
        strprintf(kUnusedPunchAfter, qCard.c_str(), day.c_str(), onTimeLimit.c_str(), lateLimit.c_str()),
        strprintf(kLeaveOverStart, id, day.c_str(), onTimeLimit.c_str(), onTimeLimit.c_str()),
        strprintf(kLeaveMakingLate, id, day.c_str(), onTimeLimit.c_str(), lateLimit.c_str(), qEnd.c_str()),
        2, "time8"};
  });
}

PeriodRecord CAttendanceDb::DealOff(long employeeId, const std::string& card, const std::string& day,
                                    const std::string& start, const std::string& end, int onTimeMinutes,
                                    const std::string& upper, int earlyMinutes, int n) {
  return matchPeriod("DealOff", PeriodSide::ClockOut, end, card, day, n, [&] {
    // Worked: end 17:00, onTimeMinutes 5 and earlyMinutes 30 give [16:55, upper) as the on-time
    // window and [16:30, 16:55) as the early window.
    const std::string onTimeFrom = TimeSub(end, onTimeMinutes);
    const std::string earlyFrom = TimeSub(end, earlyMinutes);
    const std::string qCard = sqlText(card), qStart = sqlText(start), qUpper = sqlText(upper);
    const int id = static_cast<int>(employeeId);
    return PeriodQueries{
        strprintf(kUnusedPunchFrom, qCard.c_str(), day.c_str(), onTimeFrom.c_str(), qUpper.c_str()),
        strprintf(kUnusedPunchEarly, qCard.c_str(), day.c_str(), onTimeFrom.c_str(), earlyFrom.c_str(), qStart.c_str()),
        strprintf(kLeaveOverEnd, id, day.c_str(), onTimeFrom.c_str(), onTimeFrom.c_str()),
        strprintf(kLeaveMakingEarly, id, day.c_str(), earlyFrom.c_str(), onTimeFrom.c_str()),
        3, "end_time8"};
  });
}

long CAttendanceDb::DealAdd(const std::string& card, const std::string& day, const std::string& startTime) {
  long minutes = 0;
  CADORecordset rs(&database_);
  guarded("DealAdd", rs, [&] {
    const std::string qCard = sqlText(card), qStart = sqlText(startTime);
    rs.Open(strprintf("select time8 from KAOQ_DATA where gzkh='%s' and date8=#%s# and time8>='%s' and "
                      "time8<='23:59' and deal=0 order by time8",
                      qCard.c_str(), day.c_str(), qStart.c_str()));
    // With fewer than two punches there is no span: 0 is returned and no punch is marked.
    if (rs.CountRecords() <= 1) return;
    const std::string first = textOf(rs, "time8");
    rs.MoveLast();
    const std::string last = textOf(rs, "time8");
    // Worked: unused punches at 18:00, 19:10 and 20:30 give 150 minutes.
    minutes = TimeDiff(first, last);
    rs.Close();
    // Marks every punch in the window as dealt, so the query above, which takes only deal=0, does
    // not count the same overtime again.
    execute(strprintf("update KAOQ_DATA set deal=1 where gzkh='%s' and date8=#%s# and time8>='%s' and time8<='23:59'",
                      qCard.c_str(), day.c_str(), qStart.c_str()));
  });
  return minutes;
}

double CAttendanceDb::attendedFraction(int n, const std::string& clockInStatus, const std::string& clockOutStatus) const {
  const std::string& absent = lang(5);
  const std::string& leave = lang(1);
  // Absent on either side gives 0, and leave on only one side still counts. Worked: n = 2 with an
  // on-time clock-in and a leave clock-out gives 0.5.
  if (clockInStatus == absent || clockOutStatus == absent) return 0;
  if (clockInStatus.starts_with(leave) && clockOutStatus.starts_with(leave)) return 0;
  return 1.0 / n;
}

}  // namespace zentu::attendance
