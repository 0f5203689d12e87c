#include "textnum.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace zentu {
namespace {

struct Parsed {
  bool negative = false;
  bool overflow = false;
  uint64_t magnitude = 0;
};

Parsed parseDecimal(std::string_view text) {
  Parsed p;
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    p.negative = text[i] == '-';
    ++i;
  }
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (!p.overflow) {
      p.magnitude = p.magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
      if (p.magnitude > 0xFFFFFFFFull) p.overflow = true;
    }
  }
  return p;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint32_t parseUnsigned32(std::string_view text) {
  Parsed p = parseDecimal(text);
  if (p.overflow) return 0xFFFFFFFFu;
  uint32_t v = static_cast<uint32_t>(p.magnitude);
  return p.negative ? static_cast<uint32_t>(0u - v) : v;
}

int32_t parseSigned32(std::string_view text) {
  Parsed p = parseDecimal(text);
  if (p.negative) {
    if (p.overflow || p.magnitude > 2147483648ull) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(-static_cast<int64_t>(p.magnitude));
  }
  if (p.overflow || p.magnitude > 2147483647ull) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(p.magnitude);
}

long parseLeadingLong(std::string_view text) { return parseSigned32(text); }

size_t hexPairsToBytes(std::string_view text, uint8_t* out, size_t max) {
  size_t n = 0;
  for (size_t i = 0; n < max && i + 1 < text.size(); i += 2) {
    int hi = hexDigit(text[i]);
    int lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out[n++] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return n;
}

std::optional<double> parseLeadingDecimal(std::string_view text, size_t* used) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // from_chars takes a minus sign but no plus sign, and no blanks.
  size_t start = i;
  if (i < text.size() && text[i] == '+') {
    start = i + 1;
    if (start < text.size() && text[start] == '-') return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  if (used) *used = static_cast<size_t>(end - text.data());
  return value;
}

namespace {

std::string formatWith(double value, std::chars_format style, int precision) {
  char buf[400];  // any double in fixed notation with up to 60 decimals
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, style, precision);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

std::string formatFixed(double value, int decimals) { return formatWith(value, std::chars_format::fixed, decimals); }

std::string formatGeneral(double value, int precision) {
  return formatWith(value, std::chars_format::general, precision);
}

}  // namespace zentu
