// Zentu.Patrol: the automation class of the patrol engine. It keeps the
// connection string and maps its three members onto the process-wide run.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/automation/dispatch_object.h"

namespace zentu::patrol {

class CPatrol final : public automation::DispatchObject {
 public:
  static const automation::MemberTable& members();
  const automation::MemberTable& memberTable() const override { return members(); }

  std::string connectionString() const;
  void setConnectionString(const std::string& text);
  int32_t currentState() const;
  // How the last run ended (patrol::RunOutcome as a number); 0 while a run is
  // under way and before the first has ended.
  int32_t lastOutcome() const;
  // Returns at once; the run goes on in its own thread, even after this
  // object is released.
  void treatment(int32_t employeeId, int32_t departmentId, const std::string& startDate,
                 const std::string& endDate);

 private:
  // Clients may share the object between threads: property writes and a
  // Treatment that reads them take turns.
  mutable std::mutex mutex_;
  std::string connectionString_;
};

}  // namespace zentu::patrol
