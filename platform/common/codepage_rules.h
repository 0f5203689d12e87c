// Character boundaries shared by the code page conversions (codepage.cpp over
// iconv, codepage_win32.cpp over the Win32 conversions). Each takes a
// non-empty text and measures from its first byte.
#pragma once
#include <cstddef>
#include <string_view>

namespace zentu {

// UTF-8 input to take as one character: a whole well-formed sequence, or
// only the malformed start of one (its lead byte and the continuation bytes
// that follow), so that the characters after a stray byte are still converted.
size_t utf8SequenceLength(std::string_view s);
// Bytes of the GBK character starting the text: 2 after a lead byte, else 1.
size_t gbkSequenceLength(std::string_view s);
// GBK input a refused character takes along: a lead byte with a byte that can
// trail it is one unassigned character; any other byte goes alone.
size_t gbkRefusedLength(std::string_view s);

}  // namespace zentu
