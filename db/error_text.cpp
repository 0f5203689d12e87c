/*
 * Turns a result code into text, using the system's message when there is one and a computed
 * fallback otherwise, and lays out the multi-line error block the data layer stores.
 */
#include "db/error_text.h"

#include "platform/common/strprintf.h"
#include "platform/dataaccess/error.h"

namespace zentu::db {

std::string codeMeaning(uint32_t code) {
  std::string text = dataaccess::systemMessageFor(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) return text;
  // 0x80040205 gives "IDispatch error #5"; 0x80040200 itself and codes outside the range fall to
  // the hexadecimal form.
  if (code >= 0x80040200u && code <= 0x8004FFFFu && (code & 0xFFFFu) != 0x0200u)
    return strprintf("IDispatch error #%d", static_cast<int>(code - 0x80040200u));
  return strprintf("Unknown error 0x%0lX", static_cast<unsigned long>(code));
}

std::string errorBlock(const char* header, uint32_t code, const std::string& source, const std::string& description) {
  return strprintf("%s Error\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s\n", header,
                   static_cast<unsigned long>(code), codeMeaning(code).c_str(), source.c_str(), description.c_str());
}

}  // namespace zentu::db
