#include "sync/controller_images.h"

#include <cstring>

#include "platform/common/codepage.h"
#include "platform/common/strprintf.h"
#include "platform/common/textnum.h"
#include "protocol/bytes.h"

namespace zentu::sync {

uint16_t controllerAddress(int32_t coding) {
  std::string text = strprintf("%d", coding);
  if (text.size() > 5) text = text.substr(text.size() - 5);
  return static_cast<uint16_t>(parseSigned32(text));
}

bool codingTakesNames(int32_t coding) { return strprintf("%d", coding).front() == '3'; }

void cardHolderRecord(uint32_t cardNo, uint32_t password, uint16_t timeScaleNo, uint16_t permissionNo,
                      bool withName, std::string_view nameUtf8, uint8_t* out) {
  protocol::putU32(out, cardNo);
  protocol::putU32(out + 4, password);
  protocol::putU16(out + 8, timeScaleNo);
  protocol::putU16(out + 10, permissionNo);
  if (!withName) return;
  std::memset(out + 12, 0, 9);
  std::string name = cutGbk(utf8ToGbk(nameUtf8), 9);
  std::memcpy(out + 12, name.data(), name.size());
}

void addressBytes(std::string_view dotted, uint8_t out[4]) {
  std::memset(out, 0, 4);
  size_t part = 0;
  size_t start = 0;
  while (part < 4 && start <= dotted.size()) {
    size_t dot = dotted.find('.', start);
    std::string_view piece = dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (dotted.empty()) break;
    out[part++] = static_cast<uint8_t>(parseSigned32(piece));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
}

void timeScaleDate(int year, int month, int day, uint8_t out[3]) {
  std::string hex = strprintf("%02X%02X%02X", static_cast<unsigned>(year - 2000), static_cast<unsigned>(month),
                              static_cast<unsigned>(day));
  if (hex.size() > 6) hex = hex.substr(hex.size() - 6);
  std::memset(out, 0, 3);
  hexPairsToBytes(hex, out, 3);
}

void holidayDate(std::string_view yyyymmdd, uint8_t out[3]) {
  std::memset(out, 0, 3);
  if (yyyymmdd.size() > 2) hexPairsToBytes(yyyymmdd.substr(2), out, 3);
}

uint16_t permissionNumber(int doorNo, long doorGroup) {
  return static_cast<uint16_t>(static_cast<uint16_t>(doorNo) * 4096u + static_cast<uint16_t>(doorGroup));
}

}  // namespace zentu::sync
