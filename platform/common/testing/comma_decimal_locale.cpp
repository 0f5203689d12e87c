/*
 * Switches LC_NUMERIC to a comma-decimal locale for the object's lifetime and keeps the previous
 * setting for the destructor to restore.
 */
#include "platform/common/testing/comma_decimal_locale.h"

#include <clocale>
#include <stdexcept>

namespace zentu::testing {

CommaDecimalLocale::CommaDecimalLocale() {
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  saved_ = current ? current : "C";
  const std::string name = selectCommaDecimalLocale();
  // The destructor does not run when the constructor throws, so the old setting is restored here
  // first.
  if (std::string(std::localeconv()->decimal_point) != ",") {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    throw std::runtime_error(name + " has no comma as its decimal point");
  }
}

CommaDecimalLocale::~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

}  // namespace zentu::testing
