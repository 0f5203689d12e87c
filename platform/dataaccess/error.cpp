/*
 * Gives fixed message texts for four general result codes.
 */
#include "platform/dataaccess/error.h"

namespace zentu::dataaccess {

std::string systemMessageFor(uint32_t code) {
  switch (code) {
    case codes::kUnspecified: return "Unspecified error";
    case codes::kInvalidPointer: return "Invalid pointer";
    case codes::kOutOfMemory: return "Not enough memory resources are available to complete this operation.";
    case codes::kInvalidArgument: return "The parameter is incorrect.";
    // Every other code, such as kErrorsInCommand or kNoCurrentRow, gives an empty string.
    default: return "";
  }
}

}  // namespace zentu::dataaccess
