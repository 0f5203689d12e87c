// Connection strings: any text reads as a target without touching a file.
#include <string_view>

#include "platform/dataaccess/connection_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zentu::dataaccess::parseConnectionString(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
