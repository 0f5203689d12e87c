// The serial ports of a Windows machine: the values of the registry key the
// serial drivers fill, HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, in the order the
// registry enumerates them. Each value's data is a port name such as COM3.
#include <windows.h>

#include <vector>

#include "protocol/serial_ports.h"

namespace zentu::protocol {

std::string listSerialPorts() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return {};
  std::string result;
  DWORD values = 0, longestName = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &longestName, nullptr,
                       nullptr, nullptr) == ERROR_SUCCESS) {
    std::vector<char> name(longestName + 1);
    for (DWORD i = 0; i < values; ++i) {
      DWORD nameSize = static_cast<DWORD>(name.size());
      // Room for five characters and the terminating zero: a longer name
      // (COM100 on) fails the read and ends the listing.
      char data[6] = {};
      DWORD dataSize = sizeof data;
      DWORD type = 0;
      LONG r = RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data),
                             &dataSize);
      if (r != ERROR_SUCCESS || type != REG_SZ) break;
      result.append(data, strnlen(data, dataSize));
      result += ",";
    }
  }
  RegCloseKey(key);
  return result;
}

}  // namespace zentu::protocol
