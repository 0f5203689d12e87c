// Code page conversion between UTF-8 and GBK, and the cut on a whole character.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/common/codepage.h"

using namespace zentu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t width = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string gbk = utf8ToGbk(text);
  const std::string utf8 = gbkToUtf8(text);
  // A GBK text made from UTF-8 converts back without loss of what it holds.
  if (utf8ToGbk(gbkToUtf8(gbk)) != gbk) std::abort();
  for (const std::string_view source : {std::string_view(gbk), text}) {
    const std::string cut = cutGbk(source, width);
    if (cut.size() > width || source.substr(0, cut.size()) != cut) std::abort();
  }
  (void)utf8;
  return 0;
}
