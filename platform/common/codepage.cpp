#include "codepage.h"

#include <cerrno>
#include <iconv.h>

namespace zentu {
namespace {

// Converts text, replacing each unconvertible input character with `replacement`
// in the output and skipping `skip(input)` bytes of input.
template <typename Skip>
std::string convert(const char* to, const char* from, std::string_view text, std::string_view replacement,
                    Skip skip) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[256];
  while (inLeft > 0) {
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      out.append(replacement);
      size_t n = skip(std::string_view(in, inLeft));
      in += n;
      inLeft -= n;
    }
  }
  iconv_close(cd);
  return out;
}

// The refused UTF-8 input to skip: a whole character that GBK cannot hold, or
// only the malformed start of one (its lead byte and the continuation bytes
// that follow), so that the characters after a stray byte are still converted.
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

// The refused GBK input to skip: a lead byte with a byte that can trail it is
// one character GBK leaves unassigned; any other byte goes alone, so a stray
// lead byte does not take the character after it along.
size_t gbkRefusedLength(std::string_view s) {
  if (gbkSequenceLength(s) == 1) return 1;
  unsigned char t = static_cast<unsigned char>(s[1]);
  return (t >= 0x40 && t <= 0xFE && t != 0x7F) ? 2 : 1;
}

}  // namespace

std::string utf8ToGbk(std::string_view utf8) { return convert("GBK", "UTF-8", utf8, "?", utf8SequenceLength); }

std::string gbkToUtf8(std::string_view gbk) {
  return convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD", gbkRefusedLength);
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
