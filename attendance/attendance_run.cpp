#include "attendance/attendance_run.h"

#include <optional>

#include "attendance/attendance_db.h"
#include "attendance/date_time_text.h"
#include "attendance/fixed_hours_day.h"
#include "attendance/shift_day.h"
#include "db/sql_text.h"
#include "db/transaction.h"
#include "platform/common/diag.h"
#include "platform/common/progress_log.h"
#include "platform/common/run_worker.h"
#include "platform/common/strprintf.h"

namespace zentu::attendance {

using oledb2::CADOException;
using oledb2::CADORecordset;
using zentu::db::sqlText;

namespace {

// A run ends early with a state of its own; thrown inside the run, caught once.
struct RunEnd {
  int16_t state;
};

long toInteger32(const oledb2::FieldVariant& value) {
  switch (value.kind) {
    case oledb2::FieldVariant::Int16:
    case oledb2::FieldVariant::Int32:
    case oledb2::FieldVariant::Int64: return static_cast<int32_t>(value.integer);
    case oledb2::FieldVariant::Double: return static_cast<int32_t>(static_cast<int64_t>(value.real));
    case oledb2::FieldVariant::Text: return std::atol(value.text.c_str());
    default: return 0;
  }
}

// Moves every punch collected so far from KAOQ_SKSJ into KAOQ_DATA, in one
// transaction: the copy and the delete happen together or not at all, and as
// the transaction holds the write lock from its start, no punch can arrive
// between them with an id that one takes and the other misses. Punches that
// arrive after it keep their higher ids for a later run.
void importPunches(CAttendanceDb& db) {
  zentu::db::Transaction transaction(db.database());
  oledb2::FieldVariant maxId;
  try {
    maxId = db.readValue("select max(id) from KAOQ_SKSJ");
  } catch (const CADOException& e) {
    diag("import:" + e.GetErrorMessage());
    throw;
  }
  if (maxId.kind == oledb2::FieldVariant::Empty || maxId.kind == oledb2::FieldVariant::Null) return;
  const int n = static_cast<int>(toInteger32(maxId));
  // Both statements select by the same bound, within one transaction that no
  // other writer can enter: the delete removes exactly the rows the copy took.
  // (Their change counts are no check of that: a client's triggers count too.)
  db.execute(strprintf("insert into KAOQ_DATA(gzkh,date8,time8,type,coding,auto,deal,picfile) select "
                       "gzkh,date8,time8,type,coding,1 as auto,0 as deal,picfile from KAOQ_SKSJ where id<=%d",
                       n));
  db.execute(strprintf("delete from KAOQ_SKSJ where id<=%d", n));
  transaction.commit();
}

// Reads the first row of a settings query as texts; a missing row or an
// unreadable table ends the run.
template <size_t N>
void readSettings(CAttendanceDb& db, const char* query, std::array<std::string, N>& texts) {
  CADORecordset rs(&db.database());
  try {
    rs.Open(query);
    if (rs.IsEOF()) {
      diag(std::string("settings: no row in ") + query);
      throw RunEnd{state::kNoSettings};
    }
    for (size_t i = 0; i < N; ++i) rs.FieldValue(static_cast<int>(i), texts[i]);
    rs.Close();
  } catch (const CADOException& e) {
    diag("settings:" + e.GetErrorMessage());
    throw RunEnd{state::kNoSettings};
  } catch (const oledb2::PlatformError& e) {
    diag(std::string("settings:") + e.what());
    throw RunEnd{state::kNoSettings};
  }
}

// The day evaluation of a run's kind, with its settings.
class DayEvaluator {
 public:
  DayEvaluator(RunKind kind, CAttendanceDb& db, std::optional<int> restMode) : kind_(kind), db_(db) {
    restMode_ = restMode.value_or(0);
    if (kind == RunKind::FixedHours) {
      readSettings(db, FixedHoursSettings::kQuery, fixed_.text);
      if (std::optional<std::string> bad = fixed_.badPeriodTime()) {
        diag("settings: not a time of day: " + *bad);
        throw RunEnd{state::kBadSettingsTime};
      }
    } else {
      readSettings(db, ShiftSettings::kQuery, shift_.text);
    }
  }

  // A day that is not a holiday.
  void workingDay(long id, const std::string& card, const LocalDateTime& date, const std::string& day) {
    if (kind_ == RunKind::Shift) {
      evaluateShiftDay(db_, shift_, id, card, day);
      return;
    }
    const std::string weekday = formatDateTime(date, "%w");
    if (weekday == "0") {
      restDay(id, day, 2, db_.lang(7));
    } else if (weekday == "6") {
      if (restMode_ == 0) evaluateFixedHoursDay(db_, fixed_, id, card, day);
      else if (restMode_ == 1) restDay(id, day, 1, db_.lang(6));
    } else if (restMode_ == 0 || restMode_ == 1) {
      evaluateFixedHoursDay(db_, fixed_, id, card, day);
    }
  }

  void restDay(long id, const std::string& day, int isRest, const std::string& name) {
    db_.execute(strprintf("insert into kaoq_result(gzbhid,stime,isrest,restname) values(%d,#%s#,%d,'%s')",
                          static_cast<int>(id), day.c_str(), isRest, sqlText(name).c_str()));
  }

 private:
  RunKind kind_;
  CAttendanceDb& db_;
  int restMode_ = 0;
  FixedHoursSettings fixed_;
  ShiftSettings shift_;
};

void evaluateEmployee(CAttendanceDb& db, DayEvaluator& days, long id, const std::string& card,
                      const std::string& start, const std::string& end) {
  const std::string qCard = sqlText(card);
  db.execute(strprintf("delete from KAOQ_RESULT where gzbhid=%d and datediff('d',stime,#%s#)<=0 and "
                       "datediff('d',stime,#%s#)>=0",
                       static_cast<int>(id), start.c_str(), end.c_str()));
  db.execute(strprintf("update KAOQ_DATA set deal=0 where gzkh='%s' and datediff('d',date8,#%s#)<=0 and "
                       "datediff('d',date8,#%s#)>=0",
                       qCard.c_str(), start.c_str(), end.c_str()));

  const long dayCount = DateDiff('d', start, end);
  CADORecordset holiday(&db.database());
  for (long j = 0; j <= dayCount; ++j) {
    const LocalDateTime date = DateAdd('d', j, start);
    const std::string day = formatDateTime(date, "%Y-%m-%d");
    holiday.Open(strprintf("select rest_day_name from MJ_HARDWARE_RESTDAY where datediff('d',begin_date,#%s#)=0",
                           day.c_str()));
    if (!holiday.IsEOF()) {
      std::string name;
      holiday.FieldValue("rest_day_name", name);
      days.restDay(id, day, 3, name);
    } else {
      days.workingDay(id, card, date, day);
    }
    holiday.Close();
  }
}

int16_t run(RunKind kind, const RunParameters& p, const LanguageStrings& languageStrings) {
  // Dates are checked before anything is touched, so a bad one changes nothing.
  const std::optional<std::string> start = normaliseDate(p.startDate);
  const std::optional<std::string> end = normaliseDate(p.endDate);
  if (!start || !end) {
    diag("attendance: not a date: " + (start ? p.endDate : p.startDate));
    return state::kBadDate;
  }

  CAttendanceDb db(p.connectionString, languageStrings);
  if (!db.open()) return state::kConnectionFailed;

  // One attendance run per database at a time, whichever process asks.
  zentu::db::RunLock runLock(db.database(), zentu::db::kAttendanceRunLock);
  if (!runLock.held()) {
    diag("attendance: another process is running attendance on this database");
    return state::kRunLocked;
  }

  importPunches(db);
  DayEvaluator days(kind, db, p.restMode);

  CADORecordset employees(&db.database());
  employees.Open(employeeQuery(p));
  ProgressLog progress("employees", logEnabled(LogLevel::info) ? employees.CountRecords() : 0);
  uint64_t done = 0;
  while (!employees.IsEOF()) {
    long id = 0;
    std::string card;
    employees.FieldValue("id", id);
    employees.FieldValue("kh", card);
    // An employee's results for the range are replaced as a whole: a failure
    // halfway leaves the old rows and punch marks as they were.
    zentu::db::Transaction transaction(db.database());
    evaluateEmployee(db, days, id, card, *start, *end);
    transaction.commit();
    progress.step(++done);
    employees.MoveNext();
  }
  employees.Close();
  return state::kDone;
}

// The thread of the process's run: one run at a time, so one worker.
RunWorker& runWorker() {
  static RunWorker worker;
  return worker;
}

}  // namespace

std::string employeeQuery(const RunParameters& p) {
  std::string sql = "select * from SYS_EMPLOYEE where bmid>0 ";
  if (!p.employeeNo.empty()) sql += strprintf(" and bh='%s'", sqlText(p.employeeNo).c_str());
  if (!p.cardNo.empty()) sql += strprintf(" and kh='%s'", sqlText(p.cardNo).c_str());
  if (p.departmentId > 0) sql += strprintf(" and bmid=%d", static_cast<int>(p.departmentId));
  return sql;
}

// The run with every failure turned into its state and a log line.
static int16_t runGuarded(RunKind kind, const RunParameters& parameters, const LanguageStrings& languageStrings) {
  try {
    return run(kind, parameters, languageStrings);
  } catch (const RunEnd& e) {
    return e.state;
  } catch (const CADOException& e) {
    diag("attendance:" + e.GetErrorMessage());
    return state::kQueryFailed;
  } catch (const BadDateTime& e) {
    diag(std::string("attendance:") + e.what());
    return state::kBadDate;
  } catch (const std::exception& e) {
    diag(std::string("attendance:") + e.what());
    return state::kQueryFailed;
  } catch (...) {
    diag("attendance error");
    return state::kQueryFailed;
  }
}

int16_t runAttendance(RunKind kind, const RunParameters& parameters, const LanguageStrings& languageStrings) {
  reloadLogSettings();
  LogScope scope(strprintf("Attendance %s %s..%s", kind == RunKind::FixedHours ? "NormalTreatment" : "ReverseTreatment",
                           parameters.startDate.c_str(), parameters.endDate.c_str()));
  logLine(LogLevel::info, "run started");
  const int16_t outcome = runGuarded(kind, parameters, languageStrings);
  if (logEnabled(LogLevel::info)) logLine(LogLevel::info, strprintf("run ended with state %d", outcome));
  return outcome;
}

bool launchAttendance(RunKind kind, RunParameters parameters, std::shared_ptr<void> keepAlive) {
  if (parameters.connectionString.empty()) return false;
  const int16_t running = kind == RunKind::FixedHours ? state::kFixedHoursRunning : state::kShiftRunning;
  std::atomic<int16_t>& current = runState();
  int16_t seen = current.load();
  do {
    if (state::isRunning(seen)) return false;
  } while (!current.compare_exchange_weak(seen, running));

  try {
    // The previous run has stored its final state, so its worker is on its
    // way out; start joins it.
    runWorker().start(
        [kind, parameters = std::move(parameters)] {
          const LanguageStrings languageStrings = languageStringsFor(kind);
          runState().store(runAttendance(kind, parameters, languageStrings));
        },
        std::move(keepAlive));
  } catch (const std::system_error& e) {
    diag(std::string("attendance: no worker thread: ") + e.what());
    current.store(seen);
    return false;
  }
  return true;
}

}  // namespace zentu::attendance
