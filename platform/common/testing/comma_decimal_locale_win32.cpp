// The C runtime of Windows knows German by its language and country names.
#include <clocale>
#include <stdexcept>
#include <string>

#include "platform/common/testing/comma_decimal_locale.h"

namespace zentu::testing {

std::string selectCommaDecimalLocale() {
  for (const char* name : {"German_Germany.1252", "de-DE", "German"})
    if (std::setlocale(LC_NUMERIC, name)) return name;
  throw std::runtime_error("the C runtime has no German locale");
}

}  // namespace zentu::testing
