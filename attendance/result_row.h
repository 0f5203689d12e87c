// One row of kaoq_result as a day evaluation writes it. Named columns are set by
// name, the clock-in/clock-out texts and the sums by their position in the
// table's column order (as "select top 1 * from kaoq_result" returns it).
#pragma once
#include <array>
#include <optional>
#include <string>

namespace zentu::attendance {

class CAttendanceDb;

struct ResultRow {
  long employeeId = 0;
  std::string day;
  std::optional<short> isRest;         // shift days only
  std::optional<std::string> restName;  // shift days only
  short num = 0;
  std::optional<long> shiftNo;          // shift days only (bcbh)
  std::array<std::string, 16> periodTexts;  // positions 7 to 22
  double lateMinutes = 0;
  double earlyMinutes = 0;
  double overtimeMinutes = 0;
  double absence = 0;
  double absentCount = 0;
  double lateCount = 0;
  double earlyCount = 0;
  double attended = 0;   // chuqing
  double leaveCount = 0;  // qinjia
};

// Integer columns take a sum truncated toward zero; a value beyond the column's
// range is held at its limit instead of wrapping.
short truncateToShort(double value);
unsigned long truncateToUnsigned(double value);

// Adds the row. Throws oledb2::CADOException when the table cannot be opened or
// the row cannot be stored.
void writeResultRow(CAttendanceDb& db, const ResultRow& row);

}  // namespace zentu::attendance
