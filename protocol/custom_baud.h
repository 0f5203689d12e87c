// Line rates that have no termios constant (14400, 28800, 56000) are set
// through the kernel's arbitrary-rate interface. Kept apart because its
// kernel header clashes with <termios.h>.
#pragma once

namespace zentu::protocol {

// Sets input and output rate of an open tty to `rate`; false on failure.
bool setArbitraryBaud(int fd, unsigned rate);

}  // namespace zentu::protocol
