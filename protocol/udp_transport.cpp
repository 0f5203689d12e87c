/*
 * UdpTransport owns one socket that is opened on demand. The constructor only reads the two
 * address texts. Open binds through udp::openBound, and both Send and Receive call Open first.
 * Receive records in lastAnswered_ whether a datagram came, and the next Send uses it to choose
 * how long to drain. receiveWait_ carries the socket's receive timeout from one Receive to the
 * next and goes back to unknown when the socket closes. Every failure goes through fail, which
 * logs it and keeps it.
 */
#include "protocol/udp_transport.h"

#include <algorithm>
#include <cstring>

#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "protocol/ipv4_text.h"
#include "protocol/udp_drain.h"

namespace zentu::protocol {
namespace {

// Fills `a` from the text; false (and `a` left unspecified) when the text is
// not a dotted-decimal address.
bool makeAddress(const std::string& ip, uint16_t port, udp::Ipv4Endpoint& a) {
  auto address = parseIpv4(ip);
  if (!address) return false;
  a = udp::Ipv4Endpoint{*address, port};
  return true;
}

}  // namespace

UdpTransport::UdpTransport(const std::string& peerIp, uint16_t peerPort, const std::string& localIp,
                           uint16_t localPort)
    : peerText_(strprintf("%s:%u", peerIp.c_str(), unsigned{peerPort})),
      localText_(strprintf("%s:%u", localIp.c_str(), unsigned{localPort})) {
  // The peer address is checked first, so when both texts are bad only the peer's error is kept.
  if (!makeAddress(peerIp, peerPort, peer_))
    addressError_ = strprintf("controller address \"%s\" is not a dotted-decimal IPv4 address", peerIp.c_str());
  else if (!makeAddress(localIp, localPort, local_))
    addressError_ = strprintf("local address \"%s\" is not a dotted-decimal IPv4 address", localIp.c_str());
}

UdpTransport::~UdpTransport() { Close(); }

bool UdpTransport::fail(std::string error) {
  error_ = std::move(error);
  diag(strprintf("UDP %s from %s: %s", peerText_.c_str(), localText_.c_str(), error_.c_str()));
  return false;
}

bool UdpTransport::Open() {
  if (IsOpen()) return true;
  // A bad address fails every Open, so no socket is ever created for it.
  if (!addressError_.empty()) return fail(addressError_);
  std::string error;
  udp::SocketHandle socket = udp::openBound(local_, localText_, error);
  if (socket == udp::kNoSocket) return fail(error);
  error_.clear();
  socket_ = socket;
  return true;
}

bool UdpTransport::Send(const uint8_t* bytes, size_t count) {
  if (!Open()) return false;
  // A late answer can only follow a request that went unanswered; after an
  // answered one, a datagram already waiting is all there is to throw away.
  udp::discardOneLate(socket_, lastAnswered_ ? 0 : kDrainMicroseconds);
  return udp::sendTo(socket_, peer_, bytes, count);
}

bool UdpTransport::Receive(uint8_t* buffer, size_t capacity, long seconds, long microseconds, size_t* received) {
  if (!Open()) return false;
  // Cleared before the wait, so a receive that times out or fails makes the next Send wait
  // kDrainMicroseconds for a late answer.
  lastAnswered_ = false;
  uint8_t work[kWorkBufferSize];
  // The wait is converted to microseconds: 2 s and 0 µs give 2000000. One byte of the work buffer
  // is left out, so at most 1023 bytes are taken.
  long n = udp::receiveWithin(socket_, work, sizeof work - 1, seconds * 1000000L + microseconds, receiveWait_);
  if (n < 0) return false;
  lastAnswered_ = true;
  size_t copied = std::min(static_cast<size_t>(n), capacity);
  std::memcpy(buffer, work, copied);
  if (received) *received = copied;
  return true;
}

void UdpTransport::Close() {
  if (IsOpen()) udp::closeSocket(socket_);
  socket_ = udp::kNoSocket;
  // Reset to unknown, so a socket opened later gets its timeout set on its first receive.
  receiveWait_ = {};
}

uint16_t UdpTransport::LocalPort() const { return IsOpen() ? udp::boundPort(socket_) : 0; }

}  // namespace zentu::protocol
