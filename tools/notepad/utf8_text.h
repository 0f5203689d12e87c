// Byte-level helpers for UTF-8 text that may not be valid UTF-8 (log files are
// whatever was written into them). An invalid byte counts as a character of its
// own, so walking "character by character" always advances and never reads past
// the end.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zentu::tools {

// Length of the character that starts at text[pos]: 1 to 4 for a well-formed
// sequence (no overlong forms, no surrogates, nothing above U+10FFFF), 1 for a
// byte that does not start one.
size_t utf8CharLength(std::string_view text, size_t pos);

// The longest prefix of text of at most maxBytes bytes that ends on a character
// boundary.
std::string_view cutUtf8(std::string_view text, size_t maxBytes);

// True when needle occurs in text at a position where a character starts, so a
// match never begins inside a multibyte sequence. An empty needle matches.
bool containsAtCharacterStart(std::string_view text, std::string_view needle);

}  // namespace zentu::tools
