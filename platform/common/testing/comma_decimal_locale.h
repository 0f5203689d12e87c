// Test helper: runs a piece of a test with LC_NUMERIC set to a locale whose
// decimal point is a comma, as a desktop application on a German or French
// machine sets it for the whole process, Zentu's library included. Numbers in
// SQL, settings and record texts must read and print the same under it.
#pragma once

#include <string>

namespace zentu::testing {

class CommaDecimalLocale {
 public:
  // Throws std::runtime_error when no such locale can be had.
  CommaDecimalLocale();
  ~CommaDecimalLocale();
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

 private:
  std::string saved_;
};

// Sets LC_NUMERIC to a locale with a comma as its decimal point and returns its
// name; one implementation per platform (comma_decimal_locale_posix.cpp,
// comma_decimal_locale_win32.cpp).
std::string selectCommaDecimalLocale();

}  // namespace zentu::testing
