#include "protocol/udp_transport.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "protocol/ipv4_text.h"
#include "protocol/udp_drain.h"

namespace zentu::protocol {
namespace {

// Fills `a` from the text; false (and `a` left unspecified) when the text is
// not a dotted-decimal address.
bool makeAddress(const std::string& ip, uint16_t port, sockaddr_in& a) {
  a = sockaddr_in{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  auto address = parseIpv4(ip);
  if (!address) return false;
  a.sin_addr.s_addr = htonl(*address);
  return true;
}

// Waits for `events` on the socket for at most the given time.
bool waitFor(int fd, short events, long seconds, long microseconds) {
  using namespace std::chrono;
  auto limit = seconds * 1000000L + microseconds;
  auto deadline = steady_clock::now() + std::chrono::microseconds(limit < 0 ? 0 : limit);
  for (;;) {
    auto left = duration_cast<std::chrono::microseconds>(deadline - steady_clock::now()).count();
    if (left < 0) left = 0;
    timespec ts{static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
    pollfd p{fd, events, 0};
    int r = ppoll(&p, 1, &ts, nullptr);
    if (r > 0) return (p.revents & events) != 0;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

UdpTransport::UdpTransport(const std::string& peerIp, uint16_t peerPort, const std::string& localIp,
                           uint16_t localPort)
    : peerText_(strprintf("%s:%u", peerIp.c_str(), unsigned{peerPort})),
      localText_(strprintf("%s:%u", localIp.c_str(), unsigned{localPort})) {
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
  if (socket_ >= 0) return true;
  if (!addressError_.empty()) return fail(addressError_);
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(strprintf("socket: %s", std::strerror(errno)));
  int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    int error = errno;
    close(fd);
    return fail(strprintf("broadcast option: %s", std::strerror(error)));
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local_), sizeof local_) != 0) {
    int error = errno;
    close(fd);
    return fail(strprintf("bind %s: %s", localText_.c_str(), std::strerror(error)));
  }
  error_.clear();
  socket_ = fd;
  return true;
}

bool UdpTransport::Send(const uint8_t* bytes, size_t count) {
  if (!Open()) return false;
  // A late answer can only follow a request that went unanswered; after an
  // answered one, a datagram already waiting is all there is to throw away.
  udp::discardOneLate(socket_, lastAnswered_ ? 0 : kDrainMicroseconds);
  ssize_t n = sendto(socket_, bytes, count, 0, reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
  return n >= 0;
}

bool UdpTransport::Receive(uint8_t* buffer, size_t capacity, long seconds, long microseconds, size_t* received) {
  if (!Open()) return false;
  if (!waitFor(socket_, POLLOUT, seconds, microseconds)) return false;
  lastAnswered_ = false;
  if (!waitFor(socket_, POLLIN, seconds, microseconds)) return false;
  uint8_t work[kWorkBufferSize] = {};
  ssize_t n = recvfrom(socket_, work, sizeof work - 1, 0, nullptr, nullptr);
  if (n < 0) return false;
  lastAnswered_ = true;
  size_t copied = std::min(static_cast<size_t>(n), capacity);
  std::memcpy(buffer, work, copied);
  if (received) *received = copied;
  return true;
}

void UdpTransport::Close() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

uint16_t UdpTransport::LocalPort() const {
  if (socket_ < 0) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace zentu::protocol
