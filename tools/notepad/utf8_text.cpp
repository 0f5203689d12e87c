/*
 * utf8CharLength is the single step that both cutUtf8 and containsAtCharacterStart advance by, so
 * they agree on where characters start and both rely on it returning at least 1.
 */
#include "tools/notepad/utf8_text.h"

namespace zentu::tools {

namespace {
// Continuation bytes have the bit form 10xxxxxx.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

size_t utf8CharLength(std::string_view text, size_t pos) {
  // A position at or past the end counts as one byte, so loops that step by this length still
  // advance.
  if (pos >= text.size()) return 1;
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char secondMin = 0x80, secondMax = 0xBF;
  // 0xC0 and 0xC1 are excluded because they could only begin overlong two-byte forms. 0xF5 and
  // above fall through to the single-byte branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondMin = 0xA0;  // overlong
    if (lead == 0xED) secondMax = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondMin = 0x90;  // overlong
    if (lead == 0xF4) secondMax = 0x8F;  // above U+10FFFF
  } else {
    return 1;
  }
  // A sequence cut off by the end of the text leaves its lead byte to stand alone.
  if (pos + length > text.size()) return 1;
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  if (second < secondMin || second > secondMax) return 1;
  for (size_t i = 2; i < length; ++i)
    if (!isContinuation(static_cast<unsigned char>(text[pos + i]))) return 1;
  return length;
}

std::string_view cutUtf8(std::string_view text, size_t maxBytes) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + utf8CharLength(text, end);
    // Stops before a character that would cross the limit: for "a" plus a 3-byte character with a
    // limit of 3, next is 4, so end stays at 1.
    if (next > maxBytes) break;
    end = next;
  }
  return text.substr(0, end);
}

bool containsAtCharacterStart(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  // Stepping by character length means only character starts are compared; the second and third
  // bytes of a 3-byte sequence are never tried as match positions.
  for (size_t pos = 0; pos + needle.size() <= text.size(); pos += utf8CharLength(text, pos)) {
    if (text.compare(pos, needle.size(), needle) == 0) return true;
  }
  return false;
}

}  // namespace zentu::tools
