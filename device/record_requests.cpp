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

// The longest text of one record: a card of up to 11 characters ("-2147483648"),
// a year of 4 digits, seven fields of up to 3 digits, and 9 separators.
constexpr size_t kMostRecordText = 11 + 4 + 7 * 3 + 9;

// Writes `value` in decimal at `at`; returns the end. The fields of a record
// are mostly below 100, which take a digit or two without division loops.
char* writeDecimal(char* at, int32_t value) {
  if (value >= 0 && value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  if (value >= 10 && value < 100) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
    return at + 2;
  }
  return std::to_chars(at, at + 11, value).ptr;
}

// Writes "card,door,status,Y-M-D h:m:s," (decimal, no padding) for one record
// at `at` (room for kMostRecordText); nothing for an empty slot. Returns the
// end. Written by hand rather than through printf, which cost more than the
// exchange that read the records.
char* writeAccessRecord(char* at, const uint8_t record[12]) {
  if (record[4] == 0xFF) return at;
  at = writeDecimal(at, static_cast<int32_t>(protocol::getU32(record)));
  *at++ = ',';
  at = writeDecimal(at, record[10]);
  *at++ = ',';
  at = writeDecimal(at, record[11]);
  *at++ = ',';
  const int year = 2000 + record[4];  // 2000..2254: always four digits
  at[0] = '2';
  at[1] = static_cast<char>('0' + year / 100 % 10);
  at[2] = static_cast<char>('0' + year / 10 % 10);
  at[3] = static_cast<char>('0' + year % 10);
  at += 4;
  static constexpr char kAfter[5] = {'-', ' ', ':', ':', ','};
  *at++ = '-';
  for (int i = 0; i < 5; ++i) {
    at = writeDecimal(at, record[5 + i]);
    *at++ = kAfter[i];
  }
  return at;
}

}  // namespace

std::string formatAccessRecord(const uint8_t record[12]) {
  return formatAccessRecords(record, 1);
}

std::string formatAccessRecords(const uint8_t* records, size_t count) {
  // Written into room for the longest texts, then cut to what was written.
  std::string text(count * kMostRecordText, '\0');
  char* end = text.data();
  for (size_t i = 0; i < count; ++i) end = writeAccessRecord(end, records + i * kAccessRecordBytes);
  text.resize(static_cast<size_t>(end - text.data()));
  return text;
}

}  // namespace zentu::device
