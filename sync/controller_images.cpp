/*
 * Implements the value derivations declared alongside; most of them go through decimal or
 * hexadecimal text rather than arithmetic, so their results follow the formatting and parsing
 * helpers, edge cases included.
 */
#include "sync/controller_images.h"

#include "platform/common/strprintf.h"
#include "platform/common/textnum.h"

namespace zentu::sync {

uint16_t controllerAddress(int32_t coding) {
  std::string text = strprintf("%d", coding);
  // Example: coding 3001234 prints as "3001234", its last five characters "01234" parse to 1234.
  if (text.size() > 5) text = text.substr(text.size() - 5);
  return static_cast<uint16_t>(parseSigned32(text));
}

// Decimal %d output is never empty, so front() always has a character; a negative coding starts
// with '-' and never takes names.
bool codingTakesNames(int32_t coding) { return strprintf("%d", coding).front() == '3'; }

protocol::Ipv4Bytes addressBytes(std::string_view dotted) {
  protocol::Ipv4Bytes out{};
  size_t start = 0;
  for (size_t part = 0; part < out.size() && !dotted.empty(); ++part) {
    size_t dot = dotted.find('.', start);
    // For the last part dot is npos, and substr with npos takes the rest of the text.
    out[part] = static_cast<uint8_t>(parseSigned32(dotted.substr(start, dot == std::string_view::npos ? dot : dot - start)));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

protocol::Date3 timeScaleDate(int year, int month, int day) {
  std::string hex = strprintf("%02X%02X%02X", static_cast<unsigned>(year - 2000), static_cast<unsigned>(month),
                              static_cast<unsigned>(day));
  // Example: 2024-03-05 prints "180305", giving bytes 0x18, 0x03, 0x05.
  if (hex.size() > 6) hex = hex.substr(hex.size() - 6);
  uint8_t out[3] = {};
  hexPairsToBytes(hex, out, 3);
  return {out[0], out[1], out[2]};
}

protocol::Date3 holidayDate(std::string_view yyyymmdd) {
  uint8_t out[3] = {};
  // Example: "20240315" becomes "240315", giving 0x24, 0x03, 0x15; text of two characters or fewer
  // leaves all three bytes zero.
  if (yyyymmdd.size() > 2) hexPairsToBytes(yyyymmdd.substr(2), out, 3);
  return {out[0], out[1], out[2]};
}

uint16_t permissionNumber(int doorNo, long doorGroup) {
  // Example: door 2, group 5 gives 2*4096+5 = 8197 (0x2005); a group above 4095 spills into the
  // door bits and door 16 wraps to 0 in the 16-bit result.
  return static_cast<uint16_t>(static_cast<uint16_t>(doorNo) * 4096u + static_cast<uint16_t>(doorGroup));
}

}  // namespace zentu::sync
