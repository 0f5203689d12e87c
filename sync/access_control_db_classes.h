// The two automation classes of the synchronisation engine. They map their
// members onto SyncEngine and differ only in the class's job block, protocol
// and pauses.
#pragma once
#include <string>

#include "platform/automation/dispatch_object.h"
#include "sync/sync_jobs.h"

namespace zentu::sync {

class SyncEngineObject : public automation::DispatchObject {
 public:
  std::string connectionString() const { return engine_.connectionString(); }
  void setConnectionString(const std::string& text) { engine_.setConnectionString(text); }
  int16_t currentState() const { return engine_.progress().state; }
  double currentTotal() const { return engine_.progress().total; }
  double currentData() const { return engine_.progress().done; }
  int32_t currentMachine() const { return engine_.progress().machine; }
  void readRecord(int32_t coding, int32_t limit) { engine_.ReadRecord(coding, limit); }
  void updateFile(int32_t coding, int16_t fileType) { engine_.UpdateFile(coding, fileType); }
  void redownFile(int32_t coding, int16_t fileType) { engine_.RedownFile(coding, fileType); }
  void updateAll(int32_t coding) { engine_.UpdateAll(coding); }
  void redownAll(int32_t coding) { engine_.RedownAll(coding); }
  void close() { engine_.Close(); }
  void sleep(int32_t milliseconds);
  bool jobStarted() const { return engine_.jobStarted(); }

 protected:
  SyncEngineObject(JobBlock& block, EngineOptions options);
  // The member table of both classes, under the class's dispatch interface.
  static automation::MemberTable members(const automation::IID& dispatchInterface, const char* progId);

 private:
  SyncEngine engine_;
};

// Zentu.AccessControl.ComDb: controllers on a serial line (protocol 3).
class CAccessControlComDb final : public SyncEngineObject {
 public:
  CAccessControlComDb();
  const automation::MemberTable& memberTable() const override;
};

// Zentu.AccessControl.UdpDb: controllers on UDP (protocol 2).
class CAccessControlUdpDb final : public SyncEngineObject {
 public:
  CAccessControlUdpDb();
  const automation::MemberTable& memberTable() const override;
};

}  // namespace zentu::sync
