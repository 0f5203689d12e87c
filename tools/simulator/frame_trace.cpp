/*
 * Builds one-line descriptions of requests and replies for tracing. A request is read as a frame
 * when its length byte matches its size, as an extraction request when it is wholly printable
 * ASCII, and otherwise only as raw bytes. A reply is decoded with the command code of its request,
 * and its payload is named only when its length fits what that command carries; any other payload
 * is shown in hex.
 */
#include "tools/simulator/frame_trace.h"

#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "protocol/bytes.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/layouts.h"
#include "tools/simulator/controller_model.h"

namespace zentu::sim {

using namespace protocol;

namespace {

bool isFrame(const std::vector<uint8_t>& bytes) {
  // Only the length byte and start byte are checked here; the checksum is judged later by
  // frameText, which marks a failure instead of rejecting the frame.
  return bytes.size() >= kFrameOverhead && bytes[0] == kFrameStart && bytes[1] + 1u == bytes.size();
}

const char* fileName(uint8_t fileType) {
  switch (fileType) {
    case FILE_EMPLOYEE: return "card holders";
    case FILE_DOOR: return "doors";
    case FILE_CONTROLLER: return "controller";
    case FILE_PERMISSION: return "permissions";
    case FILE_TIMESCALE: return "time scales";
    case FILE_HOLIDAY: return "holidays";
    case FILE_RECORD: return "access records";
    default: return "unknown file";
  }
}

std::string head(const std::vector<uint8_t>& frame) {
  // The command code is printed both by name and as its character; the address is the 16-bit value
  // at bytes 3 and 4.
  return strprintf("%s (%c) address %u", commandName(frame[2]), frame[2], unsigned{getU16(frame.data() + 3)});
}

std::string timeText(const uint8_t* seven) {
  DateTimeBlock t = unpackDateTime7(seven);
  // The block holds only the last two digits of the year, so the text adds the century "20" in
  // front of it.
  return strprintf("20%02u-%02u-%02u %02u:%02u:%02u weekday %u", t.year, t.month, t.day, t.hour, t.minute, t.second,
                   t.week);
}

std::string rawText(const std::vector<uint8_t>& bytes) {
  // At most the first 32 bytes are shown in hex, and an ellipsis marks a longer buffer.
  const size_t shown = bytes.size() < 32 ? bytes.size() : 32;
  return strprintf("%zu bytes: %s%s", bytes.size(), hexBytes(bytes.data(), shown).c_str(),
                   shown < bytes.size() ? " ..." : "");
}

std::string requestData(uint8_t command, const uint8_t* d, size_t n) {
  // File type 0 stands in only when there is no payload; no case below reads it without first
  // checking n.
  const uint8_t file = n > 0 ? d[0] : 0;
  switch (command) {
    case CMD_READ_DATA:
      if (n == 4) return strprintf("file %u (%s), from %u, count %u", file, fileName(file), getU16(d + 1), d[3]);
      break;
    case CMD_READ_RECORD_COUNT:
    case CMD_DELETE_FILE:
    case CMD_READ_ADD_DEL:
      if (n == 1) return strprintf("file %u (%s)", file, fileName(file));
      break;
    case CMD_WRITE_READ_COUNT:
      if (n == 3) return strprintf("file %u (%s), advance %u", file, fileName(file), getU16(d + 1));
      break;
    case CMD_WRITE_ADD_DEL:
      if (n == 9) return strprintf("file %u (%s), add %u, delete %u", file, fileName(file), getU32(d + 1), getU32(d + 5));
      break;
    case CMD_ADD_RECORD:
    case CMD_DELETE_RECORD:
      if (n >= 1) return strprintf("file %u (%s), %zu payload bytes", file, fileName(file), n - 1);
      break;
    case CMD_OPEN_DOOR:
      if (n == 1) return strprintf("door %u", d[0]);
      break;
    case CMD_UPDATE_TIME:
      if (n == 7) return timeText(d);
      break;
    default:
      // An empty string tells frameText to add no ": " part, so a command without data shows only
      // its head.
      if (n == 0) return "";
  }
  // Any payload whose length does not fit its command falls through to this generic hex form.
  return strprintf("%zu data bytes: %s", n, hexBytes(d, n).c_str());
}

std::string replyData(uint8_t command, const uint8_t* d, size_t n) {
  switch (command) {
    case CMD_READ_TIME:
      if (n == 7) return timeText(d);
      break;
    case CMD_READ_RECORD_COUNT:
      if (n == 2) return strprintf("count %u", getU16(d));
      break;
    case CMD_RESTORE_ALL_RECORD:
      if (n == 2) return strprintf("%u records held", getU16(d));
      break;
    case CMD_READ_VERSION:
      if (n == 2) return strprintf("version 0x%04X", getU16(d));
      break;
    case CMD_READ_STATE:
      // Only the first two bytes are read as the state; any bytes after them are ignored.
      if (n >= 2) return strprintf("state 0x%04X", getU16(d));
      break;
    case CMD_READ_ADD_DEL:
      if (n == 9) return strprintf("file %u (%s), add %u, delete %u", d[0], fileName(d[0]), getU32(d + 1), getU32(d + 5));
      break;
    case CMD_READ_DATA:
      if (n >= 1) {
        const size_t size = recordSize(d[0]);
        // The first byte names the file and the rest is whole entries: with 12-byte entries, 241
        // data bytes give (241 - 1) / 12 = 20 entries. A file with no known size is shown only by
        // its byte count.
        return size ? strprintf("file %u (%s), %zu entries", d[0], fileName(d[0]), (n - 1) / size)
                    : strprintf("%zu data bytes", n);
      }
      break;
    // This returns for every length, so a parameter reply never falls through to the hex form.
    case CMD_READ_PARAM: return strprintf("controller block of %zu bytes", n);
    default:
      // An empty reply payload to any other command reads as an acknowledgement.
      if (n == 0) return "done";
  }
  return strprintf("%zu data bytes: %s", n, hexBytes(d, n).c_str());
}

std::string frameText(const std::vector<uint8_t>& frame, bool isReply, uint8_t command) {
  // isFrame has already guaranteed at least kFrameOverhead bytes, so this subtraction cannot wrap.
  const size_t n = frame.size() - kFrameOverhead;
  const uint8_t* data = frame.data() + kDataOffset;
  std::string text = head(frame);
  std::string detail = isReply ? replyData(command, data, n) : requestData(command, data, n);
  if (!detail.empty()) text += ": " + detail;
  if (!checksumAccepted(frame.data(), frame.size())) text += " [bad checksum]";
  return text;
}

bool isAreaRequest(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes)
    if (b < 0x20 || b > 0x7E) return false;
  return !bytes.empty();
}

}  // namespace

std::string describeRequest(const std::vector<uint8_t>& request) {
  if (isFrame(request)) return frameText(request, false, request[2]);
  if (isAreaRequest(request)) return "extraction request \"" + std::string(request.begin(), request.end()) + "\"";
  return "unreadable request of " + rawText(request);
}

std::string describeReply(const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply) {
  if (reply.empty()) return "no reply";
  // The reply is decoded with the request's command code, because a reply frame is described by
  // what was asked.
  if (isFrame(request) && isFrame(reply)) return frameText(reply, true, request[2]);
  // A text request's reply is a raw page, so only its length is reported.
  if (isAreaRequest(request)) return strprintf("extraction page of %zu bytes", reply.size());
  return "reply of " + rawText(reply);
}

}  // namespace zentu::sim
