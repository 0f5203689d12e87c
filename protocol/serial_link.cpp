#include <chrono>
#include <thread>

#include "protocol/link.h"
#include "protocol/serial_port.h"

namespace zentu::protocol {

SerialLink::SerialLink() = default;

SerialLink::~SerialLink() { Close(); }

bool SerialLink::Connect(int16_t portIndex, long baudRate) {
  if (connected_) return true;
  long handle = openSerialPort(portIndex, baudRate);
  if (handle < 0) return false;
  handle_ = handle;
  connected_ = true;
  return true;
}

bool SerialLink::IsConnected() const { return connected_; }

void SerialLink::Close() {
  if (handle_ >= 0) closePort(handle_);
  handle_ = -1;
  connected_ = false;
}

bool SerialLink::exchange(const std::vector<uint8_t>& request, const CommandTiming& timing,
                          std::vector<uint8_t>& reply) {
  if (writePort(handle_, request.size(), request.data()) != 0) return false;
  if (timing.settleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timing.settleMs));
  uint8_t head[2];
  if (readPort(handle_, 2, head) != 0) return false;
  // The length byte is the end byte's offset. One that leaves no room for the
  // command byte, or that announces more than this command's reply buffer
  // holds, is refused before anything beyond the header is read.
  size_t length = head[1];
  if (length < 2 || length + 1 > timing.capacity) return false;
  reply.assign(length + 1, 0);
  reply[0] = head[0];
  reply[1] = head[1];
  return readPort(handle_, length - 1, reply.data() + 2) == 0;
}

}  // namespace zentu::protocol
