// Failures of the data-access service: a 32-bit result code, the component that
// raised it and the engine's own description.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace zentu::dataaccess {

namespace codes {
constexpr uint32_t kUnspecified = 0x80004005;       // engine failures without a closer code
constexpr uint32_t kInvalidPointer = 0x80004003;
constexpr uint32_t kOutOfMemory = 0x8007000E;
constexpr uint32_t kInvalidArgument = 0x80070057;
constexpr uint32_t kErrorsInCommand = 0x80040E14;   // syntax, unknown table or column, bad function call
constexpr uint32_t kIntegrityViolation = 0x80040E2F;  // constraint failed
constexpr uint32_t kConversionFailed = 0x80040E21;  // a value that its column cannot hold
constexpr uint32_t kNoCurrentRow = 0x800A0BCD;      // before the first or after the last row
constexpr uint32_t kArgumentOutOfRange = 0x800A0BB9;
constexpr uint32_t kItemNotFound = 0x800A0CC1;      // no column of that name or position
constexpr uint32_t kObjectClosed = 0x800A0E78;      // operation on a closed object
constexpr uint32_t kNotUpdatable = 0x800A0CB3;      // the result set cannot add rows
constexpr uint32_t kProviderNotFound = 0x800A0E7A;
}  // namespace codes

// The message text the system keeps for a code, without a trailing line break;
// empty when it has none.
std::string systemMessageFor(uint32_t code);

class Error : public std::runtime_error {
 public:
  Error(uint32_t code, std::string source, const std::string& description)
      : std::runtime_error(description), code_(code), source_(std::move(source)) {}
  uint32_t code() const { return code_; }
  const std::string& source() const { return source_; }
  std::string description() const { return what(); }

 private:
  uint32_t code_;
  std::string source_;
};

}  // namespace zentu::dataaccess
