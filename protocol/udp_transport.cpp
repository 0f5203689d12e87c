#include "protocol/udp_transport.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace zentu::protocol {
namespace {

sockaddr_in makeAddress(const std::string& ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // inet_addr gives INADDR_NONE (all ones) for text it cannot read.
  a.sin_addr.s_addr = inet_addr(ip.c_str());
  return a;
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
    : peer_(makeAddress(peerIp, peerPort)), local_(makeAddress(localIp, localPort)) {}

UdpTransport::~UdpTransport() { Close(); }

bool UdpTransport::Open() {
  if (socket_ >= 0) return true;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&local_), sizeof local_) != 0) {
    close(fd);
    return false;
  }
  socket_ = fd;
  return true;
}

bool UdpTransport::Send(const uint8_t* bytes, size_t count) {
  if (!Open()) return false;
  uint8_t scratch[8];
  Receive(scratch, sizeof scratch, 0, 10);
  ssize_t n = sendto(socket_, bytes, count, 0, reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
  return n >= 0;
}

bool UdpTransport::Receive(uint8_t* buffer, size_t capacity, long seconds, long microseconds, size_t* received) {
  if (!Open()) return false;
  if (!waitFor(socket_, POLLOUT, seconds, microseconds)) return false;
  if (!waitFor(socket_, POLLIN, seconds, microseconds)) return false;
  uint8_t work[kWorkBufferSize] = {};
  ssize_t n = recvfrom(socket_, work, sizeof work - 1, 0, nullptr, nullptr);
  if (n < 0) return false;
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
