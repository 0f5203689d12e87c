// The registry file reader: any text either reads as a registry or is refused
// with a RegistryError; what reads writes back to text that reads the same.
#include <cstdlib>
#include <string_view>

#include "platform/runtime/registry.h"

using namespace zentu::registry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Registry registry;
  try {
    registry = Registry::parse(text, "fuzz");
  } catch (const RegistryError&) {
    return 0;
  }
  for (const auto& key : registry.keys()) registry.value(key);
  const std::string written = registry.serialize();
  if (!(Registry::parse(written, "written") == registry)) std::abort();
  return 0;
}
