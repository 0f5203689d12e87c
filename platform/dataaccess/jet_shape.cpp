#include "platform/dataaccess/jet_shape.h"

#include <cctype>

#include "platform/dataaccess/jet_datetime.h"

namespace zentu::dataaccess {
namespace {

// The dialect's token rules, as the translation reads them: a value is lifted
// only where the translation would have seen that same token.
bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Keywords are ASCII: folding ASCII letters is all a match needs.
bool sameWord(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != keyword[i]) return false;
  }
  return true;
}

// Where a constant stands: inside a select's result column list the text
// itself matters (it names the column); in ORDER BY and GROUP BY a whole
// number on its own is a column position, while one inside parentheses (a
// function's argument) is a value like any other.
struct Level {
  bool resultColumns = false;
  bool ordering = false;
};

class Shaper {
 public:
  explicit Shaper(std::string_view sql) : sql_(sql) { levels_.push_back({}); }

  std::optional<StatementShape> run() {
    if (!startsWithDataStatement()) return std::nullopt;
    shape_.text.reserve(sql_.size());
    while (i_ < sql_.size()) {
      if (!step()) return std::nullopt;
    }
    return std::move(shape_);
  }

 private:
  bool startsWithDataStatement() const {
    size_t i = 0;
    while (i < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[i]))) ++i;
    size_t end = i;
    while (end < sql_.size() && isWordChar(static_cast<unsigned char>(sql_[end]))) ++end;
    const std::string_view first = sql_.substr(i, end - i);
    return sameWord(first, "select") || sameWord(first, "insert") || sameWord(first, "update") ||
           sameWord(first, "delete");
  }

  bool valuesKept() const {
    if (keepNext_) return true;
    for (const Level& level : levels_)
      if (level.resultColumns) return true;
    return false;
  }

  bool numbersKept() const { return valuesKept() || levels_.back().ordering; }

  // End of a quoted token opening at i_: the position after its closing
  // character, or npos when it has none.
  size_t closing(char close, bool doubled) const {
    for (size_t j = i_ + 1; j < sql_.size(); ++j) {
      if (sql_[j] != close) continue;
      if (doubled && j + 1 < sql_.size() && sql_[j + 1] == close) {
        ++j;
        continue;
      }
      return j + 1;
    }
    return std::string_view::npos;
  }

  void lift(Value value) {
    shape_.values.push_back(std::move(value));
    shape_.text += '?';
    shape_.text += std::to_string(shape_.values.size());
  }

  void keep(size_t end) {
    shape_.text.append(sql_.substr(i_, end - i_));
    i_ = end;
  }

  bool step() {
    const unsigned char c = static_cast<unsigned char>(sql_[i_]);
    if (std::isspace(c)) {
      size_t end = i_ + 1;
      while (end < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[end]))) ++end;
      keep(end);
      return true;
    }
    const bool kept = valuesKept();
    const bool numberKept = numbersKept();
    keepNext_ = false;
    if (c == '\'') {
      const size_t end = closing('\'', true);
      if (end == std::string_view::npos) return false;
      if (kept) {
        keep(end);
        return true;
      }
      std::string text;
      text.reserve(end - i_ - 2);
      for (size_t j = i_ + 1; j + 1 < end; ++j) {
        text.push_back(sql_[j]);
        if (sql_[j] == '\'') ++j;
      }
      lift(Value::ofText(std::move(text)));
      i_ = end;
      return true;
    }
    if (c == '"' || c == '`' || c == '[') {
      const size_t end = closing(c == '[' ? ']' : static_cast<char>(c), c != '[');
      if (end == std::string_view::npos) return false;
      keep(end);
      return true;
    }
    if (c == '#') {
      const size_t end = closing('#', false);
      if (end == std::string_view::npos) return false;
      const std::optional<JetDateTime> date = parseJetDateTime(sql_.substr(i_ + 1, end - i_ - 2));
      if (!date) return false;
      if (kept) {
        keep(end);
        return true;
      }
      lift(Value::ofText(formatCanonical(*date)));
      i_ = end;
      return true;
    }
    if (std::isdigit(c) || (c == '.' && i_ + 1 < sql_.size() && std::isdigit(static_cast<unsigned char>(sql_[i_ + 1])))) {
      size_t end = i_ + 1;
      bool digitsOnly = std::isdigit(c);
      while (end < sql_.size() &&
             (std::isalnum(static_cast<unsigned char>(sql_[end])) || sql_[end] == '.' ||
              ((sql_[end] == '+' || sql_[end] == '-') && (sql_[end - 1] == 'e' || sql_[end - 1] == 'E')))) {
        digitsOnly = digitsOnly && std::isdigit(static_cast<unsigned char>(sql_[end]));
        ++end;
      }
      if (numberKept || !digitsOnly || end - i_ > 18) {
        keep(end);
        return true;
      }
      lift(Value::ofInteger(std::stoll(std::string(sql_.substr(i_, end - i_)))));
      i_ = end;
      return true;
    }
    if (isWordChar(c)) {
      if (c == '$') return false;  // a parameter of the statement's own
      size_t end = i_ + 1;
      while (end < sql_.size() && isWordChar(static_cast<unsigned char>(sql_[end]))) ++end;
      word(sql_.substr(i_, end - i_));
      keep(end);
      return true;
    }
    switch (c) {
      case '?':
      case ':':
      case '@': return false;  // parameters of the statement's own
      case '(': levels_.push_back({}); break;
      case ')':
        if (levels_.size() > 1) levels_.pop_back();
        break;
      case ';':
        // A second statement after this one is run as written.
        for (size_t j = i_ + 1; j < sql_.size(); ++j)
          if (!std::isspace(static_cast<unsigned char>(sql_[j])) && sql_[j] != ';') return false;
        break;
      default: break;
    }
    keep(i_ + 1);
    return true;
  }

  void word(std::string_view w) {
    Level& level = levels_.back();
    if (sameWord(w, "select")) {
      level.resultColumns = true;
      level.ordering = false;
    } else if (sameWord(w, "from")) {
      level.resultColumns = false;
    } else if (sameWord(w, "order") || sameWord(w, "group")) {
      level.ordering = true;
    } else if (sameWord(w, "union") || sameWord(w, "except") || sameWord(w, "intersect")) {
      level.ordering = false;
    } else if (sameWord(w, "like") || sameWord(w, "glob") || sameWord(w, "escape")) {
      keepNext_ = true;
    }
  }

  std::string_view sql_;
  size_t i_ = 0;
  std::vector<Level> levels_;
  bool keepNext_ = false;
  StatementShape shape_;
};

}  // namespace

std::optional<StatementShape> shapeOf(std::string_view jetSql) { return Shaper(jetSql).run(); }

}  // namespace zentu::dataaccess
