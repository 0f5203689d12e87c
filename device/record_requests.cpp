#include "device/record_requests.h"

#include <charconv>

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

namespace {

// Writes `value` in decimal at `at`; returns the end. The fields of a record
// are mostly below 100, which take a digit or two without division loops.
char* writeDecimal(char* at, char* limit, int32_t value) {
  if (value >= 0 && value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  if (value >= 10 && value < 100) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
    return at + 2;
  }
  return std::to_chars(at, limit, value).ptr;
}

// Appends "card,door,status,Y-M-D h:m:s," (decimal, no padding) for one
// record; nothing for an empty slot. Written by hand rather than through
// printf, which cost more than the exchange that read the records.
void appendAccessRecord(std::string& text, const uint8_t record[12]) {
  if (record[4] == 0xFF) return;
  const int32_t fields[9] = {static_cast<int32_t>(protocol::getU32(record)), record[10], record[11],
                             2000 + record[4], record[5], record[6], record[7], record[8], record[9]};
  static constexpr char kAfter[9] = {',', ',', ',', '-', '-', ' ', ':', ':', ','};
  char buffer[9 * 12];
  char* end = buffer;
  for (int i = 0; i < 9; ++i) {
    end = writeDecimal(end, buffer + sizeof buffer, fields[i]);
    *end++ = kAfter[i];
  }
  text.append(buffer, end);
}

}  // namespace

std::string formatAccessRecord(const uint8_t record[12]) {
  std::string text;
  appendAccessRecord(text, record);
  return text;
}

std::string formatAccessRecords(const uint8_t* records, size_t count) {
  std::string text;
  text.reserve(count * 40);
  for (size_t i = 0; i < count; ++i) appendAccessRecord(text, records + i * kAccessRecordBytes);
  return text;
}

}  // namespace zentu::device
