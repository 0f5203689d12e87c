// Zentu.Attendance: the automation face of the attendance engine. Members map
// onto the engine core (attendance_run.h, run_state.h); the object keeps only its
// connection string.
#pragma once
#include <mutex>
#include <optional>
#include <string>

#include "attendance/run_state.h"
#include "platform/automation/dispatch_object.h"

namespace zentu::attendance {

// The eight texts of a LangStrings value: a one-dimensional array of exactly 8
// elements, either VARIANTs (given directly or through by-reference variants) or
// strings given directly. Nothing for any other value, or when an element cannot
// be written as text.
std::optional<LanguageStrings> languageStringsFromVariant(const automation::Variant& value);

class CAttendance : public automation::DispatchObject {
 public:
  static const automation::MemberTable& members();
  const automation::MemberTable& memberTable() const override { return members(); }

  std::string connectionString() const;
  void setConnectionString(const std::string& value);
  void setLangStrings(const automation::Variant& value);
  int16_t state() const;
  void normalTreatment(const std::string& employeeNo, const std::string& cardNo, int32_t departmentId,
                       const std::string& startDate, const std::string& endDate, int16_t restMode);
  void reverseTreatment(const std::string& employeeNo, const std::string& cardNo, int32_t departmentId,
                        const std::string& startDate, const std::string& endDate);

 private:
  // Clients may share the object between threads: a write of the connection
  // string and a launch that copies it take turns.
  mutable std::mutex mutex_;
  std::string connectionString_;
};

}  // namespace zentu::attendance
