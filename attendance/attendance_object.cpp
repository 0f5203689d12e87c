/*
 * Exposes the attendance engine to automation clients through a static member table. The table
 * offers a connection string guarded by a mutex, a write-only language string array, a read-only
 * run state, and two methods that launch a run. Each launch copies the connection string under the
 * lock and passes a new server lock, which the worker holds until it ends.
 */
#include "attendance/attendance_object.h"

#include <memory>

#include "attendance/attendance_run.h"
#include "platform/automation/coerce.h"
#include "platform/automation/object_count.h"
#include "attendance/class_ids.h"

namespace zentu::attendance {

using automation::SafeArray;
using automation::Variant;
using automation::VT;

std::optional<LanguageStrings> languageStringsFromVariant(const Variant& given) {
  // Strings arrays count only when given directly; VARIANT arrays may come
  // through by-reference variants.
  const Variant& value = given.dereferenced();
  if (!value.isArray()) return std::nullopt;
  const SafeArray& array = value.array();
  const bool stringArray = array.elementType == VT::BSTR;
  if (stringArray && given.isByRef()) return std::nullopt;
  // Both the declared bound and the element count must equal kLanguageStringCount, so a short or
  // padded array is refused.
  if (array.dimensions() != 1 || array.bounds[0].count != kLanguageStringCount ||
      array.elements.size() != kLanguageStringCount)
    return std::nullopt;

  LanguageStrings strings;
  for (size_t i = 0; i < kLanguageStringCount; ++i) {
    const Variant& element = array.elements[i].dereferenced();
    if (element.type() == VT::BSTR) {
      strings[i] = element.utf8();
      continue;
    }
    std::u16string text;
    // One element that cannot be written as text refuses the whole array; no partial set is
    // returned.
    if (automation::toText(element, text) != automation::S_OK) return std::nullopt;
    strings[i] = automation::utf16ToUtf8(text);
  }
  return strings;
}

const automation::MemberTable& CAttendance::members() {
  // A function-local static: the table is built once, on the first call, and shared by every
  // instance.
  static const automation::MemberTable table =
      automation::MemberTable::Builder<CAttendance>(classid::Attendance.iid, classid::Attendance.progId)
          .property("ConnectionString", &CAttendance::connectionString, &CAttendance::setConnectionString)
          .writeOnly("LangStrings", &CAttendance::setLangStrings)
          .readOnly("State", &CAttendance::state)
          .method("NormalTreatment", &CAttendance::normalTreatment)
          .method("ReverseTreatment", &CAttendance::reverseTreatment)
          .build();
  return table;
}

void CAttendance::setLangStrings(const Variant& value) {
  // A value that is not a valid array is ignored, so the strings set before stay in place.
  if (std::optional<LanguageStrings> strings = languageStringsFromVariant(value)) setLanguageStrings(*strings);
}

std::string CAttendance::connectionString() const {
  std::lock_guard lock(mutex_);
  return connectionString_;
}

void CAttendance::setConnectionString(const std::string& value) {
  std::lock_guard lock(mutex_);
  connectionString_ = value;
}

// Reads the process-wide run state, so every instance reports the same run.
int16_t CAttendance::state() const { return runState().load(); }

// The result of launchAttendance is dropped: a refused launch shows only through State, which
// stays as it was.
void CAttendance::normalTreatment(const std::string& employeeNo, const std::string& cardNo, int32_t departmentId,
                                  const std::string& startDate, const std::string& endDate, int16_t restMode) {
  // The worker holds a server lock so the library stays loaded until the run
  // ends, even when the client releases this object first.
  launchAttendance(RunKind::FixedHours,
                   makeRunParameters(employeeNo, cardNo, departmentId, startDate, endDate, restMode, connectionString()),
                   std::make_shared<automation::ServerLock>());
}

void CAttendance::reverseTreatment(const std::string& employeeNo, const std::string& cardNo, int32_t departmentId,
                                   const std::string& startDate, const std::string& endDate) {
  // No rest mode is passed, so the run's rest mode stays empty.
  launchAttendance(RunKind::Shift,
                   makeRunParameters(employeeNo, cardNo, departmentId, startDate, endDate, std::nullopt,
                                     connectionString()),
                   std::make_shared<automation::ServerLock>());
}

}  // namespace zentu::attendance
