/*
 * Carries one controller request over a numbered serial port and reads back its reply frame:
 * exchange writes the request, waits the command's settle time, reads a two-byte header, then
 * reads exactly as many more bytes as the header's length byte announces. port_ is set before the
 * open is tried, so describe names the port even after a failed Connect. Errors are kept as text
 * in failure_, and Close, which the destructor also runs, releases the handle.
 */
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "protocol/link.h"
#include "protocol/serial_port.h"

namespace zentu::protocol {
namespace {

// Codes not named here, ERR_OPEN among them, get the generic text.
const char* openFailureText(long code) {
  switch (code) {
    case ERR_ACCESS_DENIED: return "held by another program";
    case ERR_GET_STATE: return "line settings could not be read";
    case ERR_SET_STATE: return "line settings could not be applied";
    default: return "cannot be opened";
  }
}

}  // namespace

// The reply holds length + 1 bytes, offsets 0 to the end byte. With capacity 10, a length byte of
// 9 gives 10. A length byte of 10 would need 11 bytes and yields 0, and so does any length below
// 2.
size_t serialReplySize(const uint8_t head[2], const CommandTiming& timing) {
  // The length byte is the end byte's offset.
  const size_t length = head[1];
  if (length < 2 || length + 1 > timing.capacity) return 0;
  return length + 1;
}

SerialLink::SerialLink() = default;

SerialLink::~SerialLink() { Close(); }

bool SerialLink::Connect(int16_t portIndex, long baudRate) {
  // An open link is kept as it is; the new port index and rate are ignored.
  if (connected_) return true;
  port_ = strprintf("COM%d (%s)", comNumberOfIndex(portIndex), serialDevicePath(portIndex).c_str());
  long handle = openSerialPort(portIndex, baudRate);
  if (handle < 0) {
    // errno is taken at once, before strprintf and diag can change it.
    const int error = errno;
    diag(strprintf("%s: %s (%ld): %s", port_.c_str(), openFailureText(handle), handle, std::strerror(error)));
    return false;
  }
  handle_ = handle;
  connected_ = true;
  return true;
}

bool SerialLink::IsConnected() const { return connected_; }

void SerialLink::Close() {
  if (handle_ >= 0) closePort(handle_);
  // Resetting to -1 makes a second Close, such as the one from the destructor, do nothing.
  handle_ = -1;
  connected_ = false;
}

std::string SerialLink::describe() const { return port_.empty() ? std::string("serial (not connected)") : port_; }

bool SerialLink::exchange(const std::vector<uint8_t>& request, const CommandTiming& timing,
                          std::vector<uint8_t>& reply) {
  if (handle_ < 0) {
    failure_ = "not connected";
    return false;
  }
  if (writePort(handle_, request.size(), request.data()) != 0) {
    failure_ = strprintf("write: %s", std::strerror(errno));
    return false;
  }
  if (timing.settleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timing.settleMs));
  uint8_t head[2];
  if (readPort(handle_, 2, head) != 0) {
    failure_ = strprintf("no reply within %d s", kSerialTimeoutMs / 1000);
    return false;
  }
  // A length byte that leaves no room for the command byte, or that announces
  // more than this command's reply buffer holds, is refused before anything
  // beyond the header is read.
  const size_t size = serialReplySize(head, timing);
  if (size == 0) {
    // The refused header is still handed back so the caller can inspect it.
    reply.assign(head, head + 2);
    failure_ = strprintf("reply length byte %d is outside 2..%zu", int{head[1]}, timing.capacity - 1);
    return false;
  }
  // The reply is sized to the exact frame before the rest is read into it after the two header
  // bytes.
  reply.assign(size, 0);
  reply[0] = head[0];
  reply[1] = head[1];
  if (readPort(handle_, size - 2, reply.data() + 2) == 0) return true;
  failure_ = strprintf("reply incomplete: fewer than %zu bytes arrived", size);
  return false;
}

}  // namespace zentu::protocol
