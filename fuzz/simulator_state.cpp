// The simulator's JSON state file: the JSON reader, and the model's loading of
// a state. A state that loads saves to text that loads back to the same text.
#include <cstdlib>
#include <string>

#include "tools/simulator/controller_model.h"
#include "tools/simulator/json.h"

using namespace zentu::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    json::Value value = json::parse(text);
    const std::string written = json::write(value);
    if (json::write(json::parse(written)) != written) std::abort();
  } catch (const json::ParseError&) {
  }
  ControllerModel model;
  const std::string before = model.saveJson();
  try {
    model.loadJson(text);
  } catch (const StateError&) {
    if (model.saveJson() != before) std::abort();  // a refused state leaves the model alone
    return 0;
  }
  const std::string saved = model.saveJson();
  ControllerModel again;
  again.loadJson(saved);
  if (again.saveJson() != saved) std::abort();
  return 0;
}
