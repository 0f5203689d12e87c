// JSON string literals, for every program that writes JSON by hand.
#pragma once
#include <string>
#include <string_view>

namespace zentu {

// Appends `text` as a JSON string literal: quotes and backslashes escaped, the
// usual short escapes for line breaks and tabs, \u00XX for other control
// bytes. Bytes from 0x80 up pass through, so UTF-8 stays UTF-8.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace zentu
