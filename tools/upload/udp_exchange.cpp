/*
 * Adapts protocol::UdpTransport to the DatagramExchange interface that readArea drives, passing
 * send and receive straight through, including the receive timeout given as seconds plus
 * microseconds. openUdpExchange builds the transport from the addresses and ports, calls Open, and
 * hands the exchange out only if that succeeded.
 */
#include "tools/upload/udp_exchange.h"

#include "protocol/udp_transport.h"

namespace zentu::tools {

namespace {

class UdpExchange : public DatagramExchange {
 public:
  UdpExchange(const ControllerAddresses& a, uint16_t controllerPort, uint16_t localPort)
      : transport_(a.controllerIp, controllerPort, a.localIp, localPort) {}
  bool open() { return transport_.Open(); }
  bool send(const uint8_t* bytes, size_t count) override { return transport_.Send(bytes, count); }
  bool receive(uint8_t* buffer, size_t capacity, long seconds, long microseconds) override {
    return transport_.Receive(buffer, capacity, seconds, microseconds);
  }

 private:
  protocol::UdpTransport transport_;
};

}  // namespace

std::unique_ptr<DatagramExchange> openUdpExchange(const ControllerAddresses& addresses, uint16_t controllerPort,
                                                  uint16_t localPort) {
  auto exchange = std::make_unique<UdpExchange>(addresses, controllerPort, localPort);
  // A failed open yields nullptr, which the extraction job reports as UDP Error.
  if (!exchange->open()) return nullptr;
  return exchange;
}

}  // namespace zentu::tools
