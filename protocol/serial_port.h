// The serial byte pipe to a controller: open a numbered port with fixed line
// settings, write a whole request, read an exact number of reply bytes.
//
// Port index n is the port COM(n+1); indexes 255 and above mean COM1. On
// Linux (serial_port.cpp) its device is the symbolic link com(n+1) in the
// serial directory when that link exists, else /dev/ttyS(n); when
// ZENTU_SERIAL_DIR is set, only its links count: a port without one there
// does not exist (ERR_OPEN). On Windows (serial_port_win32.cpp) it is the
// device COMn, named \\.\COMn from COM10 on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zentu::protocol {

constexpr int ERR_TRANSFER = -17;
constexpr int ERR_OPEN = -32;
constexpr int ERR_GET_STATE = -33;
constexpr int ERR_SET_STATE = -34;
constexpr int ERR_CLOSE = -35;
constexpr int ERR_ACCESS_DENIED = -36;

// Both the whole read and the gap between two bytes, and the whole write.
constexpr int kSerialTimeoutMs = 10000;

// Linux: ZENTU_SERIAL_DIR, else $XDG_CONFIG_HOME/zentu/serial, else ~/.config/zentu/serial.
std::string serialDirectory();

// The COM number of a port index: n + 1, and 1 for indexes 255 and above.
int comNumberOfIndex(int portIndex);

// The device opened for a port index.
std::string serialDevicePath(int16_t portIndex);

// The rate actually applied: `requested` when it is one of the supported
// rates, else 9600.
unsigned effectiveBaudRate(long requested);

// Opens the port exclusively (a second open anywhere in the machine fails
// with ERR_ACCESS_DENIED) in raw 8N1 with DTR and RTS on and no flow control.
// Returns a handle (>= 0) or ERR_OPEN, ERR_GET_STATE, ERR_SET_STATE,
// ERR_ACCESS_DENIED.
long openSerialPort(int16_t portIndex, long baudRate);

// Discards unread input, then writes all `count` bytes: 0 or ERR_TRANSFER.
int writePort(long handle, size_t count, const uint8_t* bytes);

// Reads exactly `count` bytes, taking them as they come: 0 or ERR_TRANSFER
// when the total limit or the gap limit ran out first.
int readPort(long handle, size_t count, uint8_t* buffer);
int readPort(long handle, size_t count, uint8_t* buffer, int totalLimitMs, int gapLimitMs);

// 0 or ERR_CLOSE.
int closePort(long handle);

}  // namespace zentu::protocol
