/*
 * UdpLink carries each command as one datagram over a UdpTransport that Connect creates and Close
 * destroys. exchange sends the request, waits timing.waitSeconds for one reply of at most
 * timing.capacity bytes, and keeps the reply only when its checksum passes. Each failure leaves a
 * reason in failure_. connected_ holds whether the transport opened, and Connect does nothing once
 * it is set.
 */
#include <cerrno>
#include <cstring>

#include "platform/common/strprintf.h"
#include "protocol/frame.h"
#include "protocol/link.h"
#include "protocol/udp_transport.h"

namespace zentu::protocol {

bool acceptDatagramReply(const CommandTiming& timing, std::vector<uint8_t>& reply) {
  // The reply is cut to timing.capacity first, so the checksum covers only the bytes that would
  // have been kept.
  if (reply.size() > timing.capacity) reply.resize(timing.capacity);
  return checksumAccepted(reply.data(), reply.size());
}

UdpLink::UdpLink() = default;

UdpLink::~UdpLink() { Close(); }

bool UdpLink::Connect(const std::string& controllerIp, uint16_t controllerPort, const std::string& localIp,
                      uint16_t localPort) {
  if (connected_) return true;
  transport_ = std::make_unique<UdpTransport>(controllerIp, controllerPort, localIp, localPort);
  peer_ = "UDP " + transport_->peerText();
  connected_ = transport_->Open();
  return connected_;
}

bool UdpLink::IsConnected() const { return connected_; }

void UdpLink::Close() {
  transport_.reset();
  connected_ = false;
}

std::string UdpLink::describe() const { return peer_.empty() ? std::string("UDP (not connected)") : peer_; }

bool UdpLink::exchange(const std::vector<uint8_t>& request, const CommandTiming& timing,
                       std::vector<uint8_t>& reply) {
  if (!transport_) {
    failure_ = "not connected";
    return false;
  }
  if (!transport_->Send(request.data(), request.size())) {
    // On an open socket the reason is taken from errno; when Open itself failed, the socket stays
    // closed and the transport's lastError() gives the reason.
    failure_ = transport_->IsOpen() ? strprintf("send: %s", std::strerror(errno)) : transport_->lastError();
    return false;
  }
  // Sized to capacity so Receive copies at most that many bytes. For example, with capacity 64 and
  // a 20-byte datagram, received is 20 and the resize below leaves 20 bytes.
  reply.assign(timing.capacity, 0);
  size_t received = 0;
  if (!transport_->Receive(reply.data(), reply.size(), timing.waitSeconds, 0, &received)) {
    reply.clear();
    failure_ = strprintf("no reply within %d s", timing.waitSeconds);
    return false;
  }
  reply.resize(received);
  if (acceptDatagramReply(timing, reply)) return true;
  failure_ = strprintf("reply of %zu bytes refused by its checksum", received);
  return false;
}

}  // namespace zentu::protocol
