// The serial transport over the Win32 communications API: \\.\COMn opened
// without sharing, DCB line settings, driver queues and COMMTIMEOUTS limits.
// Handles are kernel handles, which always fit in 32 bits (HandleToLong).
#include <windows.h>

#include "protocol/serial_port.h"

namespace zentu::protocol {
namespace {

HANDLE nativeHandle(long handle) { return LongToHandle(handle); }

}  // namespace

std::string serialDevicePath(int16_t portIndex) {
  const std::string name = "COM" + std::to_string(comNumberOfIndex(portIndex));
  // The short name reaches only COM1 to COM9; the device namespace reaches all.
  return (portIndex >= 0 && portIndex <= 8) || portIndex >= 255 ? name : "\\\\.\\" + name;
}

long openSerialPort(int16_t portIndex, long baudRate) {
  const std::string device = serialDevicePath(portIndex);
  HANDLE port = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* not shared */, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED ? ERR_ACCESS_DENIED : ERR_OPEN;
  SetupComm(port, 1024, 1024);
  COMMTIMEOUTS limits{};
  limits.ReadIntervalTimeout = kSerialTimeoutMs;
  limits.ReadTotalTimeoutConstant = kSerialTimeoutMs;
  limits.WriteTotalTimeoutConstant = kSerialTimeoutMs;
  SetCommTimeouts(port, &limits);

  DCB line{};
  line.DCBlength = sizeof line;
  if (!GetCommState(port, &line)) {
    CloseHandle(port);
    return ERR_GET_STATE;
  }
  line.BaudRate = effectiveBaudRate(baudRate);
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  line.fBinary = TRUE;
  line.fOutxCtsFlow = FALSE;
  line.fOutxDsrFlow = FALSE;
  line.fDtrControl = DTR_CONTROL_ENABLE;
  line.fDsrSensitivity = FALSE;
  line.fOutX = FALSE;
  line.fInX = FALSE;
  line.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(port, &line) || !SetCommMask(port, EV_TXEMPTY)) {
    CloseHandle(port);
    return ERR_SET_STATE;
  }
  return HandleToLong(port);
}

int writePort(long handle, size_t count, const uint8_t* bytes) {
  HANDLE port = nativeHandle(handle);
  PurgeComm(port, PURGE_RXCLEAR);
  DWORD written = 0;
  if (!WriteFile(port, bytes, static_cast<DWORD>(count), &written, nullptr)) return ERR_TRANSFER;
  return written == count ? 0 : ERR_TRANSFER;
}

int readPort(long handle, size_t count, uint8_t* buffer, int totalLimitMs, int gapLimitMs) {
  HANDLE port = nativeHandle(handle);
  COMMTIMEOUTS limits{};
  if (totalLimitMs != kSerialTimeoutMs || gapLimitMs != kSerialTimeoutMs) {
    // A caller with limits of its own: set them for this read, then restore.
    GetCommTimeouts(port, &limits);
    COMMTIMEOUTS once = limits;
    once.ReadIntervalTimeout = static_cast<DWORD>(gapLimitMs);
    once.ReadTotalTimeoutConstant = static_cast<DWORD>(totalLimitMs);
    once.ReadTotalTimeoutMultiplier = 0;
    SetCommTimeouts(port, &once);
  }
  DWORD got = 0;
  BOOL ok = ReadFile(port, buffer, static_cast<DWORD>(count), &got, nullptr);
  if (totalLimitMs != kSerialTimeoutMs || gapLimitMs != kSerialTimeoutMs) SetCommTimeouts(port, &limits);
  return ok && got == count ? 0 : ERR_TRANSFER;
}

int closePort(long handle) { return CloseHandle(nativeHandle(handle)) ? 0 : ERR_CLOSE; }

}  // namespace zentu::protocol
