// The parts of the serial transport that every platform shares: port
// numbering, the supported line rates and the default read limits.
#include "protocol/serial_port.h"

namespace zentu::protocol {

int comNumberOfIndex(int portIndex) { return portIndex >= 255 ? 1 : portIndex + 1; }

unsigned effectiveBaudRate(long requested) {
  static constexpr long kRates[] = {1200, 9600, 14400, 19200, 28800, 38400, 56000, 57600, 115200};
  for (long rate : kRates)
    if (rate == requested) return static_cast<unsigned>(rate);
  return 9600;
}

int readPort(long handle, size_t count, uint8_t* buffer) {
  return readPort(handle, count, buffer, kSerialTimeoutMs, kSerialTimeoutMs);
}

}  // namespace zentu::protocol
