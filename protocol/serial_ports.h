// The serial ports this machine offers, as the text "COM1,COM3," (each name
// followed by a comma, ascending). Nothing is opened or probed.
#pragma once
#include <string>

namespace zentu::protocol {

// Ports from the serial directory (see serial_port.h) and from /sys/class/tty;
// only the directory's when ZENTU_SERIAL_DIR is set.
std::string listSerialPorts();

// The same listing from the given directories.
//
// A port COMn is listed when the serial directory holds a link comn whose
// target exists, or when ttyS(n-1) is real hardware: the kernel registers
// placeholder ttyS ports for UARTs that may not exist, and reports those with
// port type 0 ("unknown") in <tty dir>/ttySk/type; a port is counted only
// when it has a device/driver link and a non-zero type.
//
// Names stay within five characters: the first port from COM100 on ends the
// listing, leaving it and every later port out.
std::string listSerialPorts(const std::string& serialDir, const std::string& sysClassTtyDir);

}  // namespace zentu::protocol
