// Conversion between the internal UTF-8 text and code page 936 (GBK), the
// controllers' own: through iconv on Linux (codepage.cpp), through the Win32
// conversions on Windows (codepage_win32.cpp).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zentu {

// Characters that GBK cannot hold become '?'.
std::string utf8ToGbk(std::string_view utf8);
// Invalid GBK sequences become U+FFFD.
std::string gbkToUtf8(std::string_view gbk);
// The longest prefix of a GBK text that fits in maxBytes without splitting a
// double-byte character.
std::string cutGbk(std::string_view gbk, size_t maxBytes);

}  // namespace zentu
