/*
 * Two device classes that offer the shared controller commands to automation clients and differ
 * only in how Connect opens their link. Each class builds its member table once, with its own
 * Connect first and the shared members after it; the serial class also lists the serial ports it
 * can find. Connect reloads the log settings, opens a log scope, takes the exclusive hold and then
 * opens the link that link() gives to the shared command code.
 */
#include "device/access_control.h"

#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "protocol/serial_ports.h"
#include "device/class_ids.h"

namespace zentu::device {

using automation::MemberTable;

// The function-local static builds the table on the first call only, and every later call returns
// that same table.
const MemberTable& CAccessControlCom::memberTable() const {
  static const MemberTable table = [] {
    MemberTable::Builder<CAccessControlCom> b(classid::AccessControlCom.iid, classid::AccessControlCom.progId);
    b.method("Connect", &CAccessControlCom::Connect);
    addMembersUpToSleep(b);
    b.method("GetAvailablePorts", &CAccessControlCom::GetAvailablePorts);
    b.method("ReadRecord", &DeviceObject::ReadRecord);
    return b.build();
  }();
  return table;
}

bool CAccessControlCom::Connect(int16_t portIndex, int32_t baudRate) {
  reloadLogSettings();
  LogScope scope("Zentu.AccessControl.Com Connect");
  const auto hold = exclusive();
  return link_.Connect(portIndex, baudRate);
}

std::string CAccessControlCom::GetAvailablePorts() { return protocol::listSerialPorts(); }

const MemberTable& CAccessControlUdp::memberTable() const {
  static const MemberTable table = [] {
    MemberTable::Builder<CAccessControlUdp> b(classid::AccessControlUdp.iid, classid::AccessControlUdp.progId);
    b.method("Connect", &CAccessControlUdp::Connect);
    addMembersUpToSleep(b);
    b.method("ReadRecord", &DeviceObject::ReadRecord);
    return b.build();
  }();
  return table;
}

bool CAccessControlUdp::Connect(const std::string& controllerIp, int32_t controllerPort, const std::string& localIp,
                                int32_t localPort) {
  reloadLogSettings();
  LogScope scope("Zentu.AccessControl.Udp Connect");
  // The range is checked before the cast to uint16_t, which would turn 70000 into 4464. A port
  // outside the range returns false before the hold is taken or the link is opened.
  auto isPort = [](int32_t port) { return port >= 0 && port <= 0xFFFF; };
  if (!isPort(controllerPort) || !isPort(localPort)) {
    diag(strprintf("port %d or %d is outside 0..65535", controllerPort, localPort));
    return false;
  }
  const auto hold = exclusive();
  return link_.Connect(controllerIp, static_cast<uint16_t>(controllerPort), localIp,
                       static_cast<uint16_t>(localPort));
}

}  // namespace zentu::device
