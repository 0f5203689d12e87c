// Code page 936 conversion on Linux, through iconv.
#include <iconv.h>

#include <cerrno>

#include "platform/common/codepage.h"
#include "platform/common/codepage_rules.h"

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

}  // namespace

std::string utf8ToGbk(std::string_view utf8) { return convert("GBK", "UTF-8", utf8, "?", utf8SequenceLength); }

std::string gbkToUtf8(std::string_view gbk) {
  return convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD", gbkRefusedLength);
}

}  // namespace zentu
