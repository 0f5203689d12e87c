// A small JSON reader and writer for the simulator's state file.
//
// Numbers keep their integer reading when they have no fraction or exponent,
// so 32-bit card numbers and counters round-trip exactly. Object members keep
// their order.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zentu::sim::json {

struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  bool isInteger = false;  // number written without fraction or exponent
  int64_t integer = 0;     // valid when isInteger
  std::string text;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;

  static Value makeInteger(int64_t v);
  static Value makeString(std::string s);
  static Value makeArray(std::vector<Value> items = {});
  static Value makeObject();

  // The member named `key` of an object, or null.
  const Value* find(std::string_view key) const;
  void set(std::string key, Value v);
};

class ParseError : public std::runtime_error {
 public:
  ParseError(const std::string& what, size_t line, size_t column);
  size_t line;
  size_t column;
};

// Parses one JSON document (whitespace around it allowed). Throws ParseError
// naming the line and column of the problem.
Value parse(std::string_view text);

// Writes the value with two-space indentation; arrays of scalars stay on one
// line per array when short.
std::string write(const Value& value);

}  // namespace zentu::sim::json
