/*
 * Maps file types and command codes to wire sizes, log names and per-command timing, and
 * implements every ControllerLink command on one private step, transact. Each command packs its
 * request data and hands it to transact. transact builds the frame, calls the transport's
 * exchange, logs at debug and warn level, keeps the reply in lastReply_, and refuses a reply too
 * short for the bytes the caller will decode. Only after that check do the commands read their
 * fields at fixed reply offsets and write their out parameters. failure_ and lastReply_ are
 * cleared before every exchange, so both describe only the current command.
 */
#include "protocol/commands.h"

#include <algorithm>
#include <cstring>

#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "protocol/bytes.h"
#include "protocol/frame.h"
#include "protocol/link.h"

namespace zentu::protocol {

// ReadData multiplies the record count by this size. For an unknown type it returns 0, and
// ReadData then writes nothing into its output.
size_t recordSize(int fileType) {
  switch (fileType) {
    case FILE_EMPLOYEE: return 12;
    case FILE_DOOR: return 40;
    case FILE_CONTROLLER: return 61;
    case FILE_PERMISSION: return 4;
    case FILE_TIMESCALE: return 56;
    case FILE_HOLIDAY: return 5;
    case FILE_RECORD: return 12;
    default: return 0;
  }
}

// FILE_CONTROLLER falls to the default along with unknown types, so it gets width 0.
size_t deleteKeyWidth(int fileType) {
  switch (fileType) {
    case FILE_EMPLOYEE: return 4;
    case FILE_DOOR: return 1;
    case FILE_PERMISSION: return 2;
    case FILE_TIMESCALE: return 2;
    case FILE_HOLIDAY: return 4;
    case FILE_RECORD: return 2;
    default: return 0;
  }
}

// Log lines print this name beside the raw code character, so codes with no case here still show
// which byte was sent.
const char* commandName(uint8_t command) {
  switch (command) {
    case CMD_READ_PARAM: return "ReadParam";
    case CMD_DELETE_ALL_RECORD: return "DeleteAllRecord";
    case CMD_RESTART_MACHINE: return "RestartMachine";
    case CMD_READ_STATE: return "ReadState";
    case CMD_RESTORE_ALL_RECORD: return "RestoreAllRecord";
    case CMD_OPEN_DOOR: return "OpenDoor";
    case CMD_READ_VERSION: return "ReadVersion";
    case CMD_DELETE_FILE: return "DeleteFile";
    case CMD_RESET_MACHINE: return "ResetMachine";
    case CMD_UPDATE_TIME: return "UpdateTime";
    case CMD_READ_TIME: return "ReadTime";
    case CMD_READ_RECORD_COUNT: return "ReadRecordCount";
    case CMD_READ_DATA: return "ReadData";
    case CMD_WRITE_READ_COUNT: return "WriteReadCount";
    case CMD_ADD_RECORD: return "AddRecord";
    case CMD_DELETE_RECORD: return "DeleteRecord";
    case CMD_READ_ADD_DEL: return "ReadAddDel";
    case CMD_WRITE_ADD_DEL: return "WriteAddDel";
    default: return "unknown";
  }
}

// Fields are in CommandTiming order: settle ms, UDP reply capacity, UDP wait seconds. For example,
// AddRecord to a door file gives {500, 12, 1}, while to an employee file it gives {100, 12, 1}.
// DeleteFile waits longer only for the employee file.
CommandTiming commandTiming(uint8_t command, uint8_t fileType) {
  switch (command) {
    case CMD_READ_PARAM: return {50, 128, 2};
    case CMD_DELETE_ALL_RECORD:
    case CMD_RESTART_MACHINE:
    case CMD_RESTORE_ALL_RECORD:
    case CMD_RESET_MACHINE: return {1000, 12, 2};
    case CMD_READ_STATE: return {10, 32, 2};
    case CMD_OPEN_DOOR: return {10, 12, 2};
    case CMD_READ_VERSION: return {10, 10, 2};
    case CMD_DELETE_FILE: return {fileType == FILE_EMPLOYEE ? 1000 : 200, 12, 2};
    case CMD_UPDATE_TIME:
    case CMD_READ_TIME: return {10, 16, 2};
    case CMD_READ_RECORD_COUNT: return {10, 12, 2};
    case CMD_READ_DATA: return {50, 512, 2};
    case CMD_WRITE_READ_COUNT: return {10, 10, 2};
    case CMD_ADD_RECORD:
      return {(fileType == FILE_DOOR || fileType == FILE_CONTROLLER) ? 500 : 100, 12, 1};
    case CMD_DELETE_RECORD: return {50, 12, 2};
    case CMD_READ_ADD_DEL: return {0, 32, 2};  // the read relies on the port timeout alone
    case CMD_WRITE_ADD_DEL: return {10, 16, 2};
    default: return {10, 12, 2};
  }
}

// Makes the single exchange behind every command. On any failure it logs one warn line naming the
// command, the 16-bit address and the reason.
bool ControllerLink::transact(uint8_t command, long address, const uint8_t* data, size_t dataLength,
                              uint8_t fileType, size_t decodedEnd, std::vector<uint8_t>& reply) {
  std::vector<uint8_t> request = buildFrame(command, address, data, dataLength);
  // buildFrame returns an empty frame when the data exceeds kMaxFrameData, so nothing is sent and
  // lastReply_ still holds the previous command's reply.
  if (request.empty()) {
    logFailure(command, address, strprintf("%zu data bytes do not fit one frame", dataLength));
    return false;
  }
  // Clearing these before the exchange means a failed exchange leaves lastReply() empty and leaves
  // no stale reason in failure_.
  reply.clear();
  failure_.clear();
  lastReply_.clear();
  // The level is checked once, so frames are hexed only when debug logging is on.
  const bool frames = logEnabled(LogLevel::debug);
  if (frames) logFrame(">", command, request);
  const bool exchanged = exchange(request, commandTiming(command, fileType), reply);
  // A reply is logged even when the exchange failed, as long as it produced bytes, so rejected
  // replies stay visible.
  if (frames && !reply.empty()) logFrame("<", command, reply);
  if (!exchanged) {
    // exchange may fail without setting failure_; "no reply" stands in as the reason then.
    logFailure(command, address, failure_.empty() ? std::string("no reply") : failure_);
    return false;
  }
  // lastReply_ is set before the length check below, so a reply rejected as too short still shows
  // in lastReply().
  lastReply_ = reply;
  // A decodedEnd of 0 means the caller reads no reply fields, and a successful exchange is enough.
  if (decodedEnd == 0) return true;
  // The decoded fields must lie in the reply's data, before its checksum: a
  // reply too short for them would hand out its checksum, its end byte or
  // bytes it never carried.
  if (reply.size() >= 2 && reply[1] >= 1) {
    // The length byte is the frame size minus one, so the checksum sits at length - 1. For
    // ReadTime, a 14-byte reply has length 13 and its checksum at 12, and decodedEnd 5 + 7 = 12
    // fits.
    size_t checksumAt = size_t{reply[1]} - 1;
    // checksumAt < reply.size() refuses a length byte that points past the bytes actually
    // received.
    if (checksumAt < reply.size() && decodedEnd <= checksumAt) return true;
  }
  logFailure(command, address, strprintf("reply of %zu bytes is too short for its fields", reply.size()));
  return false;
}

void ControllerLink::logFrame(const char* direction, uint8_t command, const std::vector<uint8_t>& frame) const {
  logLine(LogLevel::debug, strprintf("%s %s %c %s: %s", describe().c_str(), direction, command, commandName(command),
                                     hexBytes(frame.data(), frame.size()).c_str()));
}

// Only the low 16 bits of the address are logged, as those are the only bits buildFrame sends.
void ControllerLink::logFailure(uint8_t command, long address, const std::string& why) const {
  if (!logEnabled(LogLevel::warn)) return;
  logLine(LogLevel::warn, strprintf("%s: %s (%c) to controller address %ld failed: %s", describe().c_str(),
                                    commandName(command), command, address & 0xFFFF, why.c_str()));
}

// The 61-byte controller block begins right after the 5-byte header.
bool ControllerLink::ReadParam(long address, uint8_t block[61]) {
  std::vector<uint8_t> reply;
  if (!transact(CMD_READ_PARAM, address, nullptr, 0, 0, 5 + 61, reply)) return false;
  std::memcpy(block, reply.data() + 5, 61);
  return true;
}

// The state is two big-endian bytes at offset 5, followed by one 12-byte access record at 7.
bool ControllerLink::ReadState(long address, uint16_t& state, uint8_t record[12]) {
  std::vector<uint8_t> reply;
  if (!transact(CMD_READ_STATE, address, nullptr, 0, 0, 7 + 12, reply)) return false;
  state = getU16(reply.data() + 5);
  std::memcpy(record, reply.data() + 7, 12);
  return true;
}

bool ControllerLink::ReadVersion(long address, uint16_t& version) {
  std::vector<uint8_t> reply;
  if (!transact(CMD_READ_VERSION, address, nullptr, 0, 0, 7, reply)) return false;
  version = getU16(reply.data() + 5);
  return true;
}

// The seven clock bytes follow the header in packDateTime7 order.
bool ControllerLink::ReadTime(long address, uint8_t block[7]) {
  std::vector<uint8_t> reply;
  if (!transact(CMD_READ_TIME, address, nullptr, 0, 0, 5 + 7, reply)) return false;
  std::memcpy(block, reply.data() + 5, 7);
  return true;
}

// The request data is the file type, the start index as two big-endian bytes, and the count. In
// the reply, records begin at offset 6, not at the data offset of 5.
bool ControllerLink::ReadData(long address, uint8_t fileType, uint16_t start, uint8_t count, uint8_t* out) {
  uint8_t data[4] = {fileType, 0, 0, count};
  putU16(data + 1, start);
  const size_t size = recordSize(fileType);
  const size_t bytes = size_t{count} * size;
  std::vector<uint8_t> reply;
  // The reply must reach its data (offset 6); it may carry fewer records than
  // asked for, as a controller holding fewer does.
  if (!transact(CMD_READ_DATA, address, data, sizeof data, fileType, 6, reply)) return false;
  // transact has already ensured that reply[1] - 1 is at least 6, so the subtraction cannot wrap.
  // The division keeps only whole records. For example, with length 31 there are 24 data bytes;
  // for 12-byte records that is 2 records. If count is 3, the third slot of 12 bytes is filled
  // with 0xFF.
  const size_t carried = size == 0 ? 0 : std::min(bytes, (size_t{reply[1]} - 1 - 6) / size * size);
  if (carried > 0) std::memcpy(out, reply.data() + 6, carried);
  // Records the reply did not carry read as empty slots, never as stale bytes.
  if (bytes > carried) std::memset(out + carried, 0xFF, bytes - carried);
  return true;
}

// The file type is both the one data byte and the timing key. The count is read at offset 5.
bool ControllerLink::ReadRecordCount(long address, uint8_t fileType, uint16_t& count) {
  std::vector<uint8_t> reply;
  if (!transact(CMD_READ_RECORD_COUNT, address, &fileType, 1, fileType, 7, reply)) return false;
  count = getU16(reply.data() + 5);
  return true;
}

// The request data is the file type followed by the big-endian value. No reply field is read.
bool ControllerLink::WriteReadCount(long address, uint8_t fileType, uint16_t value) {
  uint8_t data[3] = {fileType, 0, 0};
  putU16(data + 1, value);
  std::vector<uint8_t> reply;
  return transact(CMD_WRITE_READ_COUNT, address, data, sizeof data, fileType, 0, reply);
}

namespace {
// File type followed by a variable payload; empty when it does not fit a frame.
std::vector<uint8_t> typedPayload(uint8_t fileType, const uint8_t* payload, size_t length) {
  // With kMaxFrameData of 249, at most 248 payload bytes fit after the type byte. A longer payload
  // gives an empty result.
  if (length + 1 > kMaxFrameData) return {};
  std::vector<uint8_t> data(length + 1);
  data[0] = fileType;
  // Skipping the copy for length 0 lets callers pass a null payload with no data.
  if (length > 0) std::memcpy(data.data() + 1, payload, length);
  return data;
}
}  // namespace

// An oversized payload fails before transact runs, so nothing is sent, no warn line is logged and
// lastReply_ is untouched.
bool ControllerLink::AddRecord(long address, uint8_t fileType, const uint8_t* payload, size_t length) {
  std::vector<uint8_t> data = typedPayload(fileType, payload, length);
  std::vector<uint8_t> reply;
  return !data.empty() && transact(CMD_ADD_RECORD, address, data.data(), data.size(), fileType, 0, reply);
}

// The key bytes are sent as given. deleteKeyWidth is not consulted here.
bool ControllerLink::DeleteRecord(long address, uint8_t fileType, const uint8_t* keys, size_t length) {
  std::vector<uint8_t> data = typedPayload(fileType, keys, length);
  std::vector<uint8_t> reply;
  return !data.empty() && transact(CMD_DELETE_RECORD, address, data.data(), data.size(), fileType, 0, reply);
}

bool ControllerLink::DeleteAllRecord(long address) {
  std::vector<uint8_t> reply;
  return transact(CMD_DELETE_ALL_RECORD, address, nullptr, 0, 0, 0, reply);
}

bool ControllerLink::RestartMachine(long address) {
  std::vector<uint8_t> reply;
  return transact(CMD_RESTART_MACHINE, address, nullptr, 0, 0, 0, reply);
}

bool ControllerLink::ResetMachine(long address) {
  std::vector<uint8_t> reply;
  return transact(CMD_RESET_MACHINE, address, nullptr, 0, 0, 0, reply);
}

// The two-byte count at offset 5 is read only after transact confirms it lies before the checksum.
bool ControllerLink::RestoreAllRecord(long address, uint16_t& count) {
  std::vector<uint8_t> reply;
  if (!transact(CMD_RESTORE_ALL_RECORD, address, nullptr, 0, 0, 7, reply)) return false;
  count = getU16(reply.data() + 5);
  return true;
}

// The door number is the one data byte. File type 0 selects the common OpenDoor timing.
bool ControllerLink::OpenDoor(long address, uint8_t door) {
  std::vector<uint8_t> reply;
  return transact(CMD_OPEN_DOOR, address, &door, 1, 0, 0, reply);
}

// Passing the file type lets commandTiming give the employee file its longer settle time.
bool ControllerLink::DeleteFile(long address, uint8_t fileType) {
  std::vector<uint8_t> reply;
  return transact(CMD_DELETE_FILE, address, &fileType, 1, fileType, 0, reply);
}

bool ControllerLink::UpdateTime(long address, const uint8_t block[7]) {
  std::vector<uint8_t> reply;
  return transact(CMD_UPDATE_TIME, address, block, 7, 0, 0, reply);
}

// The two big-endian 32-bit counters sit at offsets 6 and 10, so decodedEnd is 10 + 4 = 14.
bool ControllerLink::ReadAddDel(long address, uint8_t fileType, uint32_t& addCounter, uint32_t& delCounter) {
  std::vector<uint8_t> reply;
  if (!transact(CMD_READ_ADD_DEL, address, &fileType, 1, fileType, 14, reply)) return false;
  addCounter = getU32(reply.data() + 6);
  delCounter = getU32(reply.data() + 10);
  return true;
}

bool ControllerLink::WriteAddDel(long address, uint8_t fileType, uint32_t addCounter, uint32_t delCounter) {
  // The brace initialiser zeroes bytes 1..8 before putU32 fills them.
  uint8_t data[9] = {fileType};
  putU32(data + 1, addCounter);
  putU32(data + 5, delCounter);
  std::vector<uint8_t> reply;
  return transact(CMD_WRITE_ADD_DEL, address, data, sizeof data, fileType, 0, reply);
}

}  // namespace zentu::protocol
