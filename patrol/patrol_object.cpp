/*
 * Implements the automation class: a member table exposes the connection string as a read-write
 * property, the run state and last outcome as read-only properties, and Treatment as a method. The
 * state and outcome come from the process-wide run control rather than from the object, so every
 * instance shows the same run. Treatment reads the object's connection string under its mutex and
 * passes it, with the dates and filters, to startPatrolRun.
 */
#include "patrol/patrol_object.h"

#include <memory>

#include "patrol/evaluation.h"
#include "platform/automation/object_count.h"
#include "patrol/class_ids.h"

namespace zentu::patrol {

const automation::MemberTable& CPatrol::members() {
  // A function-local static, so the table is built once on first use and shared by every instance.
  static const automation::MemberTable table = automation::MemberTable::Builder<CPatrol>(classid::Patrol.iid, classid::Patrol.progId)
                                                   .property("ConnectionString", &CPatrol::connectionString,
                                                             &CPatrol::setConnectionString)
                                                   .readOnly("CurrentState", &CPatrol::currentState)
                                                   .method("Treatment", &CPatrol::treatment)
                                                   .readOnly("LastOutcome", &CPatrol::lastOutcome)
                                                   .build();
  return table;
}

std::string CPatrol::connectionString() const {
  std::lock_guard lock(mutex_);
  return connectionString_;
}

void CPatrol::setConnectionString(const std::string& text) {
  std::lock_guard lock(mutex_);
  connectionString_ = text;
}

// Process-wide value, not per object: two objects created by different clients read the same run.
int32_t CPatrol::currentState() const { return currentRunState(); }

int32_t CPatrol::lastOutcome() const { return static_cast<int32_t>(lastRunOutcome()); }

void CPatrol::treatment(int32_t employeeId, int32_t departmentId, const std::string& startDate,
                        const std::string& endDate) {
  // The worker holds a server lock for its whole life, so the library is not
  // unloaded under a run whose object the client has already released.
  std::lock_guard lock(mutex_);
  // RunRequest only views connectionString_ and the date strings; startRun copies them into its
  // run block before returning, and holding the mutex meanwhile keeps setConnectionString from
  // changing the text while it is viewed.
  startPatrolRun(RunRequest{employeeId, departmentId, startDate, endDate, connectionString_},
                 std::make_shared<automation::ServerLock>());
}

}  // namespace zentu::patrol
