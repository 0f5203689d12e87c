// Evaluation of one working day of an employee on fixed daily hours: one or two
// duty periods from kaoq_zcb, matched in order against the day's unused punches,
// then overtime after the last period.
#pragma once
#include <array>
#include <optional>
#include <string>

namespace zentu::attendance {

class CAttendanceDb;

// The first row of kaoq_zcb, each column kept as text in this order.
struct FixedHoursSettings {
  enum Column {
    ltime, ltime1, ktime1, etime, etime1, ktime2, atime, num,
    mbegintime, mendtime, abegintime, aendtime, begintime, endtime, ColumnCount
  };
  std::array<std::string, ColumnCount> text;

  static constexpr const char* kQuery =
      "select ltime,ltime1,ktime1,etime,etime1,ktime2,atime,num,mbegintime,mendtime,abegintime,aendtime,begintime,"
      "endtime from kaoq_zcb";

  const std::string& operator[](Column c) const { return text[c]; }
  bool onePeriod() const;
  // The first period time that the day's evaluation would use and that is not a
  // zero-padded HH:MM, if any.
  std::optional<std::string> badPeriodTime() const;
};

// Writes the day's row into kaoq_result. Throws oledb2::CADOException when the row
// cannot be written.
void evaluateFixedHoursDay(CAttendanceDb& db, const FixedHoursSettings& settings, long employeeId,
                           const std::string& card, const std::string& day);

}  // namespace zentu::attendance
