// The UDP transport's socket calls over BSD sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/common/strprintf.h"
#include "protocol/udp_socket.h"

namespace zentu::protocol::udp {
namespace {

sockaddr_in socketAddress(const Ipv4Endpoint& endpoint) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(endpoint.port);
  a.sin_addr.s_addr = htonl(endpoint.address);
  return a;
}

}  // namespace

SocketHandle openBound(const Ipv4Endpoint& local, const std::string& localText, std::string& error) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = strprintf("socket: %s", std::strerror(errno));
    return kNoSocket;
  }
  int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    error = strprintf("broadcast option: %s", std::strerror(errno));
    close(fd);
    return kNoSocket;
  }
  sockaddr_in address = socketAddress(local);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = strprintf("bind %s: %s", localText.c_str(), std::strerror(errno));
    close(fd);
    return kNoSocket;
  }
  return fd;
}

void closeSocket(SocketHandle socket) { close(static_cast<int>(socket)); }

bool sendTo(SocketHandle socket, const Ipv4Endpoint& peer, const uint8_t* bytes, size_t count) {
  sockaddr_in address = socketAddress(peer);
  ssize_t n = sendto(static_cast<int>(socket), bytes, count, 0, reinterpret_cast<const sockaddr*>(&address),
                     sizeof address);
  return n >= 0;
}

namespace {

// Sets the socket's blocking receive to give up after `microseconds` (at
// least one, since zero would mean never).
bool setReceiveTimeout(int fd, long microseconds) {
  if (microseconds < 1) microseconds = 1;
  timeval limit{static_cast<time_t>(microseconds / 1000000), static_cast<suseconds_t>(microseconds % 1000000)};
  return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

}  // namespace

// A blocking receive bounded by the socket's receive timeout: one call per
// reply, where waiting for readiness first and then receiving takes two.
long receiveWithin(SocketHandle socket, uint8_t* buffer, size_t capacity, long microseconds, ReceiveWait& wait) {
  using namespace std::chrono;
  const int fd = static_cast<int>(socket);
  if (microseconds < 0) microseconds = 0;
  const auto deadline = steady_clock::now() + std::chrono::microseconds(microseconds);
  long left = microseconds;
  for (;;) {
    if (left != wait.microseconds) {
      if (!setReceiveTimeout(fd, left)) {
        wait.microseconds = -1;
        return -1;
      }
      wait.microseconds = left;
    }
    ssize_t n = recvfrom(fd, buffer, capacity, 0, nullptr, nullptr);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;  // EAGAIN: the time is up
    // A signal cut the wait short: wait what is left of it.
    left = static_cast<long>(duration_cast<std::chrono::microseconds>(deadline - steady_clock::now()).count());
    if (left <= 0) return -1;
  }
}

uint16_t boundPort(SocketHandle socket) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace zentu::protocol::udp
