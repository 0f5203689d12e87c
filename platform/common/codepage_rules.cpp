// What the code page conversions of every platform share: where characters
// begin and end, which input a refused character takes along, and the cut on
// a whole character.
#include "platform/common/codepage_rules.h"

#include "platform/common/codepage.h"

namespace zentu {

size_t utf8SequenceLength(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  size_t i = 1;
  while (i < n && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

size_t gbkSequenceLength(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  return (c >= 0x81 && c <= 0xFE && s.size() >= 2) ? 2 : 1;
}

size_t gbkRefusedLength(std::string_view s) {
  if (gbkSequenceLength(s) == 1) return 1;
  unsigned char t = static_cast<unsigned char>(s[1]);
  return (t >= 0x40 && t <= 0xFE && t != 0x7F) ? 2 : 1;
}

std::string cutGbk(std::string_view gbk, size_t maxBytes) {
  size_t i = 0;
  while (i < gbk.size()) {
    size_t n = gbkSequenceLength(gbk.substr(i));
    if (i + n > maxBytes) break;
    i += n;
  }
  return std::string(gbk.substr(0, i));
}

}  // namespace zentu
