// The two device classes: one controller command per method call, over a
// serial port (CAccessControlCom) or over UDP (CAccessControlUdp).
#pragma once
#include <cstdint>
#include <string>

#include "device/device_object.h"
#include "protocol/link.h"

namespace zentu::device {

class CAccessControlCom final : public DeviceObject {
 public:
  CAccessControlCom() = default;
  const automation::MemberTable& memberTable() const override;

  // Port index n is the port COM(n+1). True when the port is open, also when
  // it was open already.
  bool Connect(int16_t portIndex, int32_t baudRate);
  std::string GetAvailablePorts();

 protected:
  protocol::ControllerLink& link() override { return link_; }

 private:
  protocol::SerialLink link_;
};

class CAccessControlUdp final : public DeviceObject {
 public:
  CAccessControlUdp() = default;
  const automation::MemberTable& memberTable() const override;

  // Frames go to controllerIp:controllerPort from a socket bound to
  // localIp:localPort. Ports outside 0..65535 give false without opening.
  bool Connect(const std::string& controllerIp, int32_t controllerPort, const std::string& localIp,
               int32_t localPort);

 protected:
  protocol::ControllerLink& link() override { return link_; }

 private:
  protocol::UdpLink link_;
};

}  // namespace zentu::device
