// The UDP transport's socket calls over BSD sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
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

bool waitUntilReady(SocketHandle socket, bool forWriting, long seconds, long microseconds) {
  using namespace std::chrono;
  const short events = forWriting ? POLLOUT : POLLIN;
  auto limit = seconds * 1000000L + microseconds;
  auto deadline = steady_clock::now() + std::chrono::microseconds(limit < 0 ? 0 : limit);
  for (;;) {
    auto left = duration_cast<std::chrono::microseconds>(deadline - steady_clock::now()).count();
    if (left < 0) left = 0;
    timespec ts{static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
    pollfd p{static_cast<int>(socket), events, 0};
    int r = ppoll(&p, 1, &ts, nullptr);
    if (r > 0) return (p.revents & events) != 0;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

long receiveOne(SocketHandle socket, uint8_t* buffer, size_t capacity) {
  ssize_t n = recvfrom(static_cast<int>(socket), buffer, capacity, 0, nullptr, nullptr);
  return n < 0 ? -1 : static_cast<long>(n);
}

uint16_t boundPort(SocketHandle socket) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace zentu::protocol::udp
