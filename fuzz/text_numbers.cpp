// Numeric texts: the integer and decimal readers, the formatters, and hex pairs.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/common/textnum.h"

using namespace zentu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  parseUnsigned32(text);
  parseSigned32(text);
  parseLeadingLong(text);
  size_t used = 0;
  if (const auto number = parseLeadingDecimal(text, &used)) {
    if (used == 0 || used > text.size() || !std::isfinite(*number)) std::abort();
    // What the formatter writes reads back as the same number.
    const auto again = parseLeadingDecimal(formatGeneral(*number, 17));
    if (!again || *again != *number) std::abort();
    formatFixed(*number, static_cast<int>(size % 61));
  }
  uint8_t bytes[64];
  if (hexPairsToBytes(text, bytes, sizeof bytes) > sizeof bytes) std::abort();
  return 0;
}
