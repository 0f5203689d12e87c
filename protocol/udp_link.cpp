#include "protocol/frame.h"
#include "protocol/link.h"
#include "protocol/udp_transport.h"

namespace zentu::protocol {

UdpLink::UdpLink() = default;

UdpLink::~UdpLink() { Close(); }

bool UdpLink::Connect(const std::string& controllerIp, uint16_t controllerPort, const std::string& localIp,
                      uint16_t localPort) {
  if (connected_) return true;
  transport_ = std::make_unique<UdpTransport>(controllerIp, controllerPort, localIp, localPort);
  connected_ = transport_->Open();
  return connected_;
}

bool UdpLink::IsConnected() const { return connected_; }

void UdpLink::Close() {
  transport_.reset();
  connected_ = false;
}

bool UdpLink::exchange(const std::vector<uint8_t>& request, const CommandTiming& timing,
                       std::vector<uint8_t>& reply) {
  if (!transport_) return false;
  if (!transport_->Send(request.data(), request.size())) return false;
  reply.assign(timing.capacity, 0);
  size_t received = 0;
  if (!transport_->Receive(reply.data(), reply.size(), timing.waitSeconds, 0, &received)) return false;
  reply.resize(received);
  return checksumAccepted(reply.data(), reply.size());
}

}  // namespace zentu::protocol
