/*
 * Sets both input and output speed of an open tty to any integer rate through Linux termios2. It
 * reads the current settings, replaces the output baud bits and the input baud bits (shifted by
 * IBSHIFT) with BOTHER so the kernel takes c_ispeed and c_ospeed, and writes the settings back.
 */
#include "protocol/custom_baud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace zentu::protocol {

bool setArbitraryBaud(int fd, unsigned rate) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  tio.c_cflag &= ~CBAUD;
  tio.c_cflag |= BOTHER;
  tio.c_cflag &= ~(CBAUD << IBSHIFT);
  tio.c_cflag |= BOTHER << IBSHIFT;
  tio.c_ispeed = rate;
  tio.c_ospeed = rate;
  return ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace zentu::protocol
