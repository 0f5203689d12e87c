// printf-style formatting into std::string. The SQL texts and wire texts of the
// system are printf formats; this keeps them verbatim in the code.
#pragma once
#include <cstdarg>
#include <string>

namespace zentu {

std::string strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vstrprintf(const char* format, va_list args);

}  // namespace zentu
