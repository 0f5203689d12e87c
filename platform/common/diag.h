// The diagnostic sink. Engines hand it their step error texts. It discards them
// unless ZENTU_LOG names a file; then each text becomes one time-stamped line.
#pragma once
#include <string_view>

namespace zentu {

void diag(std::string_view text);

}  // namespace zentu
