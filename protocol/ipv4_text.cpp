/*
 * Parses dotted-decimal IPv4 text by hand, one part at a time. Each part must be preceded by a
 * dot, must have one to three digits, and must have no leading zero. The parts are shifted into a
 * 32-bit host-order value, and any text left after the fourth part refuses the whole input.
 */
#include "protocol/ipv4_text.h"

namespace zentu::protocol {

std::optional<uint32_t> parseIpv4(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);

  uint32_t address = 0;
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    size_t begin = at;
    unsigned value = 0;
    // The digit loop stops at three digits, so the value stays at most 999 and cannot overflow. A
    // fourth digit, as in "1234", is then not a dot and is refused.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - begin < 3)
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
    const size_t digits = at - begin;
    // A leading zero is refused: other readers take "010" for octal 8.
    if (digits == 0 || value > 255 || (digits > 1 && text[begin] == '0')) return std::nullopt;
    address = (address << 8) | value;
  }
  if (at != text.size()) return std::nullopt;
  return address;
}

}  // namespace zentu::protocol
