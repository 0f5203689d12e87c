// Code page 936 conversion on Windows, through MultiByteToWideChar and
// WideCharToMultiByte. Characters are converted one at a time so that a
// refused one is replaced on its own, by the same rules as on Linux.
#include <windows.h>

#include "platform/common/codepage.h"
#include "platform/common/codepage_rules.h"

namespace zentu {
namespace {

constexpr UINT kGbk = 936;

// Wide characters of one multibyte character, empty when it is refused.
std::wstring toWide(UINT codePage, std::string_view piece) {
  wchar_t wide[4];
  int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, piece.data(), static_cast<int>(piece.size()), wide, 4);
  return std::wstring(wide, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string fromWide(UINT codePage, const std::wstring& wide, bool* refused) {
  if (wide.empty()) return {};
  BOOL usedDefault = FALSE;
  // UTF-8 takes neither a default character nor its flag.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0)
    n = WideCharToMultiByte(codePage, flags, wide.data(), length, bytes.data(), n, nullptr,
                            utf8 ? nullptr : &usedDefault);
  if (refused) *refused = n <= 0 || usedDefault;
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

}  // namespace

std::string utf8ToGbk(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = utf8SequenceLength(utf8.substr(i));
    bool refused = true;
    std::string gbk = fromWide(kGbk, toWide(CP_UTF8, utf8.substr(i, n)), &refused);
    out += refused ? "?" : gbk;
    i += n;
  }
  return out;
}

std::string gbkToUtf8(std::string_view gbk) {
  std::wstring wide;
  for (size_t i = 0; i < gbk.size();) {
    const std::string_view rest = gbk.substr(i);
    std::wstring character = toWide(kGbk, rest.substr(0, gbkSequenceLength(rest)));
    if (character.empty()) {
      wide += L'\xFFFD';
      i += gbkRefusedLength(rest);
    } else {
      wide += character;
      i += gbkSequenceLength(rest);
    }
  }
  return fromWide(CP_UTF8, wide, nullptr);
}

}  // namespace zentu
