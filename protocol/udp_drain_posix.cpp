// The drain over BSD sockets: non-blocking receives against a monotonic
// deadline, so the wait ends when the time is up rather than when the
// kernel's timer slack lets a sleeping thread wake.
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "protocol/udp_drain.h"

namespace zentu::protocol::udp {

bool discardOneLate(intptr_t socket, long microseconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::microseconds(microseconds < 0 ? 0 : microseconds);
  unsigned char scratch[8];  // a longer datagram is cut and its rest dropped with it
  for (;;) {
    if (recv(static_cast<int>(socket), scratch, sizeof scratch, MSG_DONTWAIT | MSG_TRUNC) >= 0) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
  }
}

}  // namespace zentu::protocol::udp
