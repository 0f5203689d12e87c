// The drain over Winsock: zero-time readiness checks against a monotonic
// deadline, the counterpart of udp_drain_posix.cpp's non-blocking receives.
#include <winsock2.h>

#include <chrono>

#include "protocol/udp_drain.h"

namespace zentu::protocol::udp {

bool discardOneLate(intptr_t socket, long microseconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::microseconds(microseconds < 0 ? 0 : microseconds);
  const SOCKET s = static_cast<SOCKET>(socket);
  for (;;) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval now{0, 0};
    int ready = select(0, &readable, nullptr, nullptr, &now);
    if (ready < 0) return false;
    if (ready > 0) {
      char scratch[8];  // a longer datagram is cut and its rest dropped with it
      return recv(s, scratch, sizeof scratch, 0) >= 0 || WSAGetLastError() == WSAEMSGSIZE;
    }
    if (Clock::now() >= deadline) return false;
  }
}

}  // namespace zentu::protocol::udp
