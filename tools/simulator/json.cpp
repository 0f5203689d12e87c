/*
 * Holds a small JSON document model with a recursive-descent parser and an indenting writer.
 * Values keep object members in insertion order as name/value pairs, so writing a parsed document
 * gives its members in the same order. The parser rejects duplicate member names, trailing text,
 * nesting deeper than 64 levels and malformed escapes, and reports each failure as a ParseError
 * with a line and column. Numbers keep a double and, when they are written as an integer of at
 * most 18 digits, an exact int64 as well; the writer prefers that integer.
 */
#include "tools/simulator/json.h"
#include "platform/common/json_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zentu::sim::json {

// Both fields are filled, so readers that take the double still see the value.
Value Value::makeInteger(int64_t v) {
  Value x;
  x.kind = Kind::Number;
  x.isInteger = true;
  x.integer = v;
  x.number = static_cast<double>(v);
  return x;
}

Value Value::makeString(std::string s) {
  Value x;
  x.kind = Kind::String;
  x.text = std::move(s);
  return x;
}

Value Value::makeArray(std::vector<Value> items) {
  Value x;
  x.kind = Kind::Array;
  x.items = std::move(items);
  return x;
}

Value Value::makeObject() {
  Value x;
  x.kind = Kind::Object;
  return x;
}

// This is a linear search that returns the first member with the name, or nullptr when there is
// none.
const Value* Value::find(std::string_view key) const {
  for (const auto& [name, value] : members)
    if (name == key) return &value;
  return nullptr;
}

// Setting an existing name replaces its value in place and keeps its position; a new name is
// appended at the end.
void Value::set(std::string key, Value v) {
  for (auto& [name, value] : members)
    if (name == key) {
      value = std::move(v);
      return;
    }
  members.emplace_back(std::move(key), std::move(v));
}

ParseError::ParseError(const std::string& what, size_t line_, size_t column_)
    : std::runtime_error(what + " at line " + std::to_string(line_) + ", column " + std::to_string(column_)),
      line(line_),
      column(column_) {}

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Value document() {
    Value v = value(0);
    skipSpace();
    if (pos_ != text_.size()) fail("unexpected text after the document");
    return v;
  }

 private:
  static constexpr int kMaxDepth = 64;

  [[noreturn]] void fail(const std::string& what) const {
    // Line and column are counted from the start of the text up to pos_, both from 1; a newline
    // resets the column.
    size_t line = 1, column = 1;
    for (size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw ParseError(what, line, column);
  }

  void skipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  bool consume(char c) {
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void expect(char c) {
    if (!consume(c)) fail(std::string("expected '") + c + "'");
  }

  // The word must match exactly at pos_, with no skipping of white space; on a mismatch pos_ is
  // not moved.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  Value value(int depth) {
    // The depth grows by one for each array or object level, so the 65th level of nesting fails
    // instead of recursing further.
    if (depth > kMaxDepth) fail("nesting too deep");
    skipSpace();
    if (pos_ >= text_.size()) fail("unexpected end of text");
    char c = text_[pos_];
    Value v;
    if (c == '{') return object(depth);
    if (c == '[') return array(depth);
    if (c == '"') return Value::makeString(string());
    if (literal("true")) {
      v.kind = Value::Kind::Bool;
      v.boolean = true;
      return v;
    }
    if (literal("false")) {
      v.kind = Value::Kind::Bool;
      return v;
    }
    if (literal("null")) return v;
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    fail("unexpected character");
  }

  Value object(int depth) {
    Value v = Value::makeObject();
    ++pos_;
    // An empty object or array is accepted directly; after that, each comma must be followed by
    // another member or item, so a trailing comma fails.
    if (consume('}')) return v;
    do {
      skipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') fail("expected a member name");
      std::string key = string();
      // A repeated name is an error here rather than a silent overwrite, so one key never has two
      // values.
      if (v.find(key)) fail("duplicate member \"" + key + "\"");
      expect(':');
      v.members.emplace_back(std::move(key), value(depth + 1));
    } while (consume(','));
    expect('}');
    return v;
  }

  Value array(int depth) {
    Value v = Value::makeArray();
    ++pos_;
    if (consume(']')) return v;
    do {
      v.items.push_back(value(depth + 1));
    } while (consume(','));
    expect(']');
    return v;
  }

  // This reads exactly four hex digits in either case and fails when fewer than four characters
  // remain.
  unsigned hex4() {
    if (pos_ + 4 > text_.size()) fail("short \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      char h = text_[pos_++];
      code <<= 4;
      if (h >= '0' && h <= '9') code |= h - '0';
      else if (h >= 'a' && h <= 'f') code |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') code |= h - 'A' + 10;
      else fail("bad \\u escape");
    }
    return code;
  }

  // Code points are encoded as 1 to 4 UTF-8 bytes by range: below 0x80, 0x800, 0x10000, and above.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string string() {
    ++pos_;  // opening quote
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) fail("unterminated string");
      char c = text_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated string");
      char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = hex4();
          // A high surrogate must be followed directly by a low one; the pair 0xD800, 0xDC00 gives
          // 0x10000. A low surrogate on its own is rejected.
          if (code >= 0xD800 && code < 0xDC00) {
            if (!literal("\\u")) fail("lone surrogate");
            unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("bad surrogate pair");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            fail("lone surrogate");
          }
          appendUtf8(out, code);
          break;
        }
        default: fail("bad escape");
      }
    }
  }

  Value number() {
    size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    auto digits = [&] {
      size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    size_t intDigits = digits();
    if (intDigits == 0) fail("bad number");
    // A leading zero is allowed only as the single integer digit, so "0.5" parses and "05" fails.
    if (intDigits > 1 && text_[pos_ - intDigits] == '0') fail("leading zero in number");
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) fail("bad number");
      integral = false;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) fail("bad number");
      integral = false;
    }
    std::string token(text_.substr(start, pos_ - start));
    Value v;
    v.kind = Value::Kind::Number;
    v.number = std::strtod(token.c_str(), nullptr);
    // At most 18 digits always fit in an int64, so strtoll cannot overflow; longer integers keep
    // only the double.
    if (integral && intDigits <= 18) {
      v.isInteger = true;
      v.integer = std::strtoll(token.c_str(), nullptr, 10);
    }
    return v;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

void writeString(std::string& out, const std::string& s) { appendJsonString(out, s); }

bool isScalar(const Value& v) { return v.kind != Value::Kind::Array && v.kind != Value::Kind::Object; }

void writeValue(std::string& out, const Value& v, int indent) {
  std::string pad(static_cast<size_t>(indent) * 2, ' ');
  switch (v.kind) {
    case Value::Kind::Null: out += "null"; break;
    case Value::Kind::Bool: out += v.boolean ? "true" : "false"; break;
    case Value::Kind::Number:
      if (v.isInteger) {
        out += std::to_string(v.integer);
      } else {
        char buf[32];
        // %.17g is enough to carry a double back exactly; non-finite values, which JSON cannot
        // hold, are written as 0.
        std::snprintf(buf, sizeof buf, "%.17g", std::isfinite(v.number) ? v.number : 0.0);
        out += buf;
      }
      break;
    case Value::Kind::String: writeString(out, v.text); break;
    case Value::Kind::Array: {
      // Arrays of at most 8 numbers, booleans or nulls stay on one line; strings or nested values
      // put one item on each line.
      bool flat = v.items.size() <= 8;
      for (const Value& item : v.items) flat = flat && isScalar(item) && item.kind != Value::Kind::String;
      if (v.items.empty() || flat) {
        out += '[';
        for (size_t i = 0; i < v.items.size(); ++i) {
          if (i) out += ", ";
          writeValue(out, v.items[i], indent + 1);
        }
        out += ']';
        break;
      }
      out += "[\n";
      for (size_t i = 0; i < v.items.size(); ++i) {
        out += pad + "  ";
        writeValue(out, v.items[i], indent + 1);
        out += i + 1 < v.items.size() ? ",\n" : "\n";
      }
      out += pad + "]";
      break;
    }
    case Value::Kind::Object: {
      if (v.members.empty()) {
        out += "{}";
        break;
      }
      out += "{\n";
      for (size_t i = 0; i < v.members.size(); ++i) {
        out += pad + "  ";
        writeString(out, v.members[i].first);
        out += ": ";
        writeValue(out, v.members[i].second, indent + 1);
        out += i + 1 < v.members.size() ? ",\n" : "\n";
      }
      out += pad + "}";
      break;
    }
  }
}

}  // namespace

Value parse(std::string_view text) { return Parser(text).document(); }

std::string write(const Value& value) {
  std::string out;
  writeValue(out, value, 0);
  // A trailing newline ends the text, so a written file ends with a complete line.
  out += '\n';
  return out;
}

}  // namespace zentu::sim::json
