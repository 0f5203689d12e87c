#include "patrol/patrol_object.h"

#include <memory>

#include "patrol/evaluation.h"
#include "platform/automation/object_count.h"
#include "server/class_ids.h"

namespace zentu::patrol {

const automation::MemberTable& CPatrol::members() {
  static const automation::MemberTable table = automation::MemberTable::Builder<CPatrol>(classid::Patrol.iid, classid::Patrol.progId)
                                                   .property("ConnectionString", &CPatrol::connectionString,
                                                             &CPatrol::setConnectionString)
                                                   .readOnly("CurrentState", &CPatrol::currentState)
                                                   .method("Treatment", &CPatrol::treatment)
                                                   .build();
  return table;
}

int32_t CPatrol::currentState() const { return currentRunState(); }

void CPatrol::treatment(int32_t employeeId, int32_t departmentId, const std::string& startDate,
                        const std::string& endDate) {
  // The worker holds a server lock for its whole life, so the library is not
  // unloaded under a run whose object the client has already released.
  startPatrolRun(RunRequest{employeeId, departmentId, startDate, endDate, connectionString_},
                 std::make_shared<automation::ServerLock>(), &lastRun_);
}

}  // namespace zentu::patrol
