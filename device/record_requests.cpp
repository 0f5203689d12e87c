#include "device/record_requests.h"

#include "platform/common/strprintf.h"
#include "platform/common/textnum.h"
#include "protocol/bytes.h"

namespace zentu::device {

size_t deleteKeyWidth(int fileType) {
  switch (fileType) {
    case 1:
    case 6: return 4;
    case 2: return 1;
    case 4:
    case 5:
    case 7: return 2;
    default: return 0;
  }
}

size_t maxDeleteKeys(size_t keyWidth) {
  switch (keyWidth) {
    case 4: return 16;
    case 2: return 31;
    case 1: return 61;
    default: return 0;
  }
}

std::optional<std::vector<uint8_t>> packDeleteKeys(int fileType, const std::vector<std::string>& keyTexts) {
  size_t width = deleteKeyWidth(fileType);
  if (width == 0 || keyTexts.empty() || keyTexts.size() > maxDeleteKeys(width)) return std::nullopt;
  std::vector<uint8_t> keys(keyTexts.size() * width);
  uint8_t* p = keys.data();
  for (const auto& text : keyTexts) {
    uint32_t value = parseUnsigned32(text);
    for (size_t i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
    p += width;
  }
  return keys;
}

std::string formatAccessRecord(const uint8_t record[12]) {
  if (record[4] == 0xFF) return std::string();
  auto card = static_cast<int32_t>(protocol::getU32(record));
  return strprintf("%d,%d,%d,%d-%d-%d %d:%d:%d,", card, record[10], record[11], 2000 + record[4], record[5],
                   record[6], record[7], record[8], record[9]);
}

std::string formatAccessRecords(const uint8_t* records, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += formatAccessRecord(records + i * kAccessRecordBytes);
  return text;
}

}  // namespace zentu::device
