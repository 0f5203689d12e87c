/*
 * Builds the two automation classes on one shared base: each derived class picks its job block and
 * engine options (serial or UDP), and SyncEngineObject forwards every exposed member to its
 * SyncEngine. The base also wraps the options so that the engine can take a server lock through
 * holdServer. The member list is defined once in members(), and each class keeps its own built
 * table in a function-local static created on first request.
 */
#include "sync/access_control_db_classes.h"

#include <chrono>
#include <thread>

#include "platform/automation/object_count.h"
#include "sync/class_ids.h"

namespace zentu::sync {

namespace {

// A job keeps the library loaded until it ends, even when the client releases
// the object that started it.
EngineOptions withServerLock(EngineOptions options) {
  // Each call makes a new ServerLock behind a shared pointer, so the lock lasts as long as the
  // engine keeps any copy of that pointer.
  options.holdServer = [] { return std::make_shared<automation::ServerLock>(); };
  return options;
}

}  // namespace

SyncEngineObject::SyncEngineObject(JobBlock& block, EngineOptions options)
    : engine_(block, withServerLock(std::move(options))) {}

void SyncEngineObject::sleep(int32_t milliseconds) {
  // Zero and negative durations return at once; otherwise the calling thread blocks for the whole
  // wait.
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

automation::MemberTable SyncEngineObject::members(const automation::IID& dispatchInterface, const char* progId) {
  // Each property pairs a getter with a setter and each readOnly entry has only a getter; the
  // chain order gives clients their positional numbering, so new members can only be appended.
  return automation::MemberTable::Builder<SyncEngineObject>(dispatchInterface, progId)
      .property("ConnectionString", &SyncEngineObject::connectionString, &SyncEngineObject::setConnectionString)
      .readOnly("CurrentState", &SyncEngineObject::currentState)
      .readOnly("CurrentTotal", &SyncEngineObject::currentTotal)
      .readOnly("CurrentData", &SyncEngineObject::currentData)
      .readOnly("CurrentMachine", &SyncEngineObject::currentMachine)
      .method("ReadRecord", &SyncEngineObject::readRecord)
      .method("UpdateFile", &SyncEngineObject::updateFile)
      .method("RedownFile", &SyncEngineObject::redownFile)
      .method("UpdateAll", &SyncEngineObject::updateAll)
      .method("RedownAll", &SyncEngineObject::redownAll)
      .method("Close", &SyncEngineObject::close)
      .method("Sleep", &SyncEngineObject::sleep)
      // After the members clients already number by position, so theirs stay.
      .readOnly("JobStarted", &SyncEngineObject::jobStarted)
      .build();
}

CAccessControlComDb::CAccessControlComDb() : SyncEngineObject(serialJobBlock(), defaultOptions(EngineKind::Serial)) {}

const automation::MemberTable& CAccessControlComDb::memberTable() const {
  // Built once, on first call, under C++ thread-safe static initialisation, and shared by every
  // instance of the class.
  static const automation::MemberTable table = members(classid::AccessControlComDb.iid, classid::AccessControlComDb.progId);
  return table;
}

CAccessControlUdpDb::CAccessControlUdpDb() : SyncEngineObject(udpJobBlock(), defaultOptions(EngineKind::Udp)) {}

const automation::MemberTable& CAccessControlUdpDb::memberTable() const {
  // Same member list as the serial class, published under the UDP class's own interface and
  // ProgID.
  static const automation::MemberTable table = members(classid::AccessControlUdpDb.iid, classid::AccessControlUdpDb.progId);
  return table;
}

}  // namespace zentu::sync
