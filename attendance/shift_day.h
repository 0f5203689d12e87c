// Evaluation of one day of an employee on scheduled shifts: the day's shift from
// KAOQ_DBPB, its up to four periods from KAOQ_DBBC, each matched with the clock-in
// and clock-out steps using the tolerances of kaoq_dbsz.
#pragma once
#include <array>
#include <string>

namespace zentu::attendance {

class CAttendanceDb;

// The first row of kaoq_dbsz, each column kept as text in this order.
struct ShiftSettings {
  enum Column { ltime, etime, xtime, atime, maxtime, ColumnCount };
  std::array<std::string, ColumnCount> text;

  static constexpr const char* kQuery = "select ltime,etime,xtime,atime,maxtime from kaoq_dbsz";

  const std::string& operator[](Column c) const { return text[c]; }
};

// Writes the day's row into kaoq_result (also without a schedule or shift).
// Throws oledb2::CADOException when the schedule or shift query fails or the row
// cannot be written.
void evaluateShiftDay(CAttendanceDb& db, const ShiftSettings& settings, long employeeId, const std::string& card,
                      const std::string& day);

}  // namespace zentu::attendance
