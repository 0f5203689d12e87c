// Command codes and how each command travels.
#pragma once
#include <cstdint>

#include "protocol/link.h"

namespace zentu::protocol {

enum Command : uint8_t {
  CMD_READ_PARAM = '1',
  CMD_DELETE_ALL_RECORD = '2',
  CMD_RESTART_MACHINE = '3',
  CMD_READ_STATE = '4',
  CMD_RESTORE_ALL_RECORD = '5',
  CMD_OPEN_DOOR = '6',
  CMD_READ_VERSION = '7',
  CMD_DELETE_FILE = '8',
  CMD_RESET_MACHINE = '9',
  CMD_UPDATE_TIME = 'A',
  CMD_READ_TIME = 'B',
  CMD_READ_RECORD_COUNT = 'D',
  CMD_READ_DATA = 'E',
  CMD_WRITE_READ_COUNT = 'F',
  CMD_ADD_RECORD = 'G',
  CMD_DELETE_RECORD = 'H',
  CMD_READ_ADD_DEL = 'K',
  CMD_WRITE_ADD_DEL = 'L',
};

// The name of a command as the link and the device objects call it
// ("ReadTime" for 'B'); "unknown" for other codes.
const char* commandName(uint8_t command);

// Serial settle time, UDP reply capacity and UDP wait of a command; some
// depend on the file type the request carries. Unknown codes get the common
// 10 ms / 12 bytes / 2 s.
CommandTiming commandTiming(uint8_t command, uint8_t fileType = 0);

// Width of one key in a delete request for a file type, as the device object
// packs it (0 for files whose entries cannot be deleted one by one).
size_t deleteKeyWidth(int fileType);

}  // namespace zentu::protocol
