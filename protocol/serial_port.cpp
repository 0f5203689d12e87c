#include "protocol/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "protocol/custom_baud.h"

namespace zentu::protocol {
namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

speed_t standardSpeed(unsigned rate) {
  switch (rate) {
    case 1200: return B1200;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;  // no termios constant: arbitrary-rate path
  }
}

// Line settings applied to the port's current ones: raw 8N1, receiver on, no
// modem-status dependence, no hardware or software flow control.
bool applyLineSettings(int fd, termios& tio, unsigned rate) {
  cfmakeraw(&tio);
  tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;  // reads are paced by poll, never by the driver
  tio.c_cc[VTIME] = 0;
  speed_t speed = standardSpeed(rate);
  if (speed != 0) {
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
  }
  return tcsetattr(fd, TCSANOW, &tio) == 0 && setArbitraryBaud(fd, rate);
}

void closeQuietly(int fd) {
  ioctl(fd, TIOCNXCL);
  flock(fd, LOCK_UN);
  close(fd);
}

}  // namespace

std::string serialDirectory() {
  if (const char* dir = std::getenv("ZENTU_SERIAL_DIR"); dir && *dir) return dir;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/zentu/serial";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/.config/zentu/serial";
}

std::string serialDevicePath(int16_t portIndex) {
  int com = comNumberOfIndex(portIndex);
  std::string link = serialDirectory() + "/com" + std::to_string(com);
  // A folder given explicitly is the only place looked in: a port it lacks is
  // missing, so a test (or a site) that names its folder never reaches a real
  // serial device by accident.
  if (const char* dir = std::getenv("ZENTU_SERIAL_DIR"); dir && *dir) return link;
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0) return link;
  return "/dev/ttyS" + std::to_string(com - 1);
}

long openSerialPort(int16_t portIndex, long baudRate) {
  std::string device = serialDevicePath(portIndex);
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return (errno == EACCES || errno == EPERM || errno == EBUSY) ? ERR_ACCESS_DENIED : ERR_OPEN;
  // TIOCEXCL keeps other non-root openers out; the lock is what also binds
  // root, and is what a second open in this machine runs into.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return ERR_ACCESS_DENIED;
  }
  if (!isatty(fd)) {
    closeQuietly(fd);
    return ERR_OPEN;
  }
  ioctl(fd, TIOCEXCL);
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    closeQuietly(fd);
    return ERR_GET_STATE;
  }
  if (!applyLineSettings(fd, tio, effectiveBaudRate(baudRate))) {
    closeQuietly(fd);
    return ERR_SET_STATE;
  }
  // Hold DTR and RTS on. Lines without modem control (pseudo-terminals)
  // refuse this, which is harmless.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);
  return fd;
}

int writePort(long handle, size_t count, const uint8_t* bytes) {
  int fd = static_cast<int>(handle);
  if (handle < 0 || tcflush(fd, TCIFLUSH) != 0) return ERR_TRANSFER;
  auto deadline = Clock::now() + std::chrono::milliseconds(kSerialTimeoutMs);
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return ERR_TRANSFER;
    pollfd p{fd, POLLOUT, 0};
    int left = msLeft(deadline);
    if (left == 0) return ERR_TRANSFER;
    if (poll(&p, 1, left) < 0 && errno != EINTR) return ERR_TRANSFER;
  }
  return 0;
}

int readPort(long handle, size_t count, uint8_t* buffer, int totalLimitMs, int gapLimitMs) {
  if (handle < 0) return ERR_TRANSFER;
  int fd = static_cast<int>(handle);
  auto deadline = Clock::now() + std::chrono::milliseconds(totalLimitMs);
  auto gapDeadline = Clock::now() + std::chrono::milliseconds(gapLimitMs);
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(fd, buffer + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      gapDeadline = Clock::now() + std::chrono::milliseconds(gapLimitMs);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return ERR_TRANSFER;
    int left = std::min(msLeft(deadline), msLeft(gapDeadline));
    if (left == 0) return ERR_TRANSFER;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, left);
    if (r < 0 && errno != EINTR) return ERR_TRANSFER;
    // A hang-up without data would spin; the deadlines still end the read.
    if (r > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN)) return ERR_TRANSFER;
  }
  return 0;
}

int closePort(long handle) {
  if (handle < 0) return ERR_CLOSE;
  int fd = static_cast<int>(handle);
  // The exclusive flag outlives our descriptor when someone else keeps the
  // terminal open (the simulator does); clear it so the next open succeeds.
  ioctl(fd, TIOCNXCL);
  flock(fd, LOCK_UN);
  return close(fd) == 0 ? 0 : ERR_CLOSE;
}

}  // namespace zentu::protocol
