// The database side of one attendance run: its connection, its language strings,
// and the punch-matching steps shared by the fixed-hours and the shift day.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "attendance/run_state.h"
#include "db/oledb2.h"

namespace zentu::attendance {

// What DealOn and DealOff found for one clock-in or clock-out.
struct PeriodRecord {
  enum Index { Status = 0, Time = 1, Minutes = 2, LateOrEarly = 3, Absent = 4, AbsenceFraction = 5, Leave = 6 };
  std::array<std::string, 7> text;

  explicit PeriodRecord(std::string boundary) : text{"", std::move(boundary), "0", "0", "0", "0", "0"} {}
  const std::string& status() const { return text[Status]; }
  const std::string& time() const { return text[Time]; }
};

class CAttendanceDb {
 public:
  CAttendanceDb(std::string connectionString, LanguageStrings languageStrings);
  ~CAttendanceDb();

  // Opens the connection with empty user name and password; false when the
  // database layer reports an error.
  bool open();
  void close();

  // Runs one statement and returns the rows it changed. A database error goes to
  // the diagnostic sink and is thrown on (oledb2::CADOException): a run never
  // carries on past a statement that did not happen.
  long execute(const std::string& sql);
  // First column of the first row (Empty when there is no row). Throws
  // oledb2::CADOException when the query fails.
  oledb2::FieldVariant readValue(const std::string& sql);

  oledb2::CADODatabase& database() { return database_; }
  const std::string& lang(size_t index) const { return languageStrings_[index]; }

  // DealOn, DealOff and DealAdd report their failures to the diagnostic sink. A
  // database failure is thrown on; any other ends the step with what it has.

  // Clock-in of a period: on time, late, leave over the start, late because of
  // leave, or absent. Marks the punch it uses and every earlier one of the day.
  PeriodRecord DealOn(long employeeId, const std::string& card, const std::string& day, const std::string& lower,
                      const std::string& start, int onTimeMinutes, const std::string& end, int lateMinutes, int n);
  // Clock-out of a period: on time, early leave, leave over the end, early because
  // of leave, or absent.
  PeriodRecord DealOff(long employeeId, const std::string& card, const std::string& day, const std::string& start,
                       const std::string& end, int onTimeMinutes, const std::string& upper, int earlyMinutes, int n);
  // Overtime: minutes from the first to the last unused punch of the day at or
  // after startTime; 0 with fewer than two such punches.
  long DealAdd(const std::string& card, const std::string& day, const std::string& startTime);

  // 1/n unless a status is "absent" or both statuses are leave; otherwise 0.
  double attendedFraction(int n, const std::string& clockInStatus, const std::string& clockOutStatus) const;

 private:
  struct PeriodQueries;
  enum class PeriodSide { ClockIn, ClockOut };
  // The steps DealOn and DealOff share: the first query that finds a row decides
  // the record; none gives absent. Queries are built inside the step's error
  // guard, so a time that cannot be read ends the step like a database error.
  PeriodRecord matchPeriod(const char* stepName, PeriodSide side, const std::string& boundary, const std::string& card,
                           const std::string& day, int n, const std::function<PeriodQueries()>& buildQueries);
  void markPunch(const std::string& card, const std::string& day, const std::string& time);
  std::string leaveStatus(size_t languageIndex, const std::string& leaveKind) const;

  std::string connectionString_;
  LanguageStrings languageStrings_;
  oledb2::CADODatabase database_;
};

}  // namespace zentu::attendance
