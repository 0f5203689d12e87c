// The Jet-dialect translator: any statement text either translates or is
// refused with a TranslationError.
#include <string_view>

#include "platform/dataaccess/jet_translator.h"

using namespace zentu::dataaccess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    translateJetSql(text);
  } catch (const TranslationError&) {
  }
  baseTableOf(text);
  isBareName(text);
  return 0;
}
