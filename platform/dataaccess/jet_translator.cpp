/*
 * Rewrites a statement in the dialect as SQLite or PostgreSQL text. tokenize cuts it into tokens
 * whose texts, joined, give the input back, throwing TranslationError for an unterminated quoted
 * token. translateJetSql first gives unaliased subqueries in FROM an alias, then emits each token,
 * rewriting bracketed names, #date# constants and now, moving each select's top n to a limit where
 * its scope ends and, for PostgreSQL, placing NULLs in ORDER BY. baseTableOf and isBareName reuse
 * the tokenizer and answer empty or false for text it refuses.
 */
#include "platform/dataaccess/jet_translator.h"

#include <cctype>
#include <vector>

#include "platform/dataaccess/jet_datetime.h"

namespace zentu::dataaccess {
namespace {

// Punct is one byte, so <> comes as two tokens.
enum class Kind { Space, Word, Number, Text, Quoted, Bracket, Date, Punct };

struct Token {
  Kind kind;
  std::string text;  // as written
};

bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<Token> tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  size_t i = 0;
  // Index past the closing character; a doubled quote escapes ', " and `, so 'it''s' is one token,
  // while ] and # end at their first occurrence.
  auto closing = [&](char close, const char* what) {
    size_t j = i + 1;
    while (true) {
      if (j >= sql.size()) throw TranslationError(std::string("Unterminated ") + what + " in statement.");
      if (sql[j] == close) {
        if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close && close != '#') {
          j += 2;  // doubled quote inside a text or quoted name
          continue;
        }
        return j + 1;
      }
      ++j;
    }
  };
  while (i < sql.size()) {
    unsigned char c = static_cast<unsigned char>(sql[i]);
    size_t end = i + 1;
    Kind kind;
    if (std::isspace(c)) {
      while (end < sql.size() && std::isspace(static_cast<unsigned char>(sql[end]))) ++end;
      kind = Kind::Space;
    } else if (c == '\'') {
      end = closing('\'', "text constant");
      kind = Kind::Text;
    } else if (c == '"' || c == '`') {
      end = closing(static_cast<char>(c), "quoted name");
      kind = Kind::Quoted;
    } else if (c == '[') {
      end = closing(']', "bracketed name");
      kind = Kind::Bracket;
    } else if (c == '#') {
      end = closing('#', "date constant");
      kind = Kind::Date;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      // Signs join only after e or E: 1.5e-3 is one token, 1-3 is three.
      while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '.' ||
                                  ((sql[end] == '+' || sql[end] == '-') && (sql[end - 1] == 'e' || sql[end - 1] == 'E'))))
        ++end;
      kind = Kind::Number;
    } else if (isWordChar(c)) {
      while (end < sql.size() && isWordChar(static_cast<unsigned char>(sql[end]))) ++end;
      kind = Kind::Word;
    } else {
      kind = Kind::Punct;
    }
    tokens.push_back({kind, std::string(sql.substr(i, end - i))});
    i = end;
  }
  return tokens;
}

bool isWord(const Token& t, const char* word) { return t.kind == Kind::Word && lower(t.text) == word; }

// Index of the next token that is not blank, or tokens.size().
size_t nextSolid(const std::vector<Token>& tokens, size_t from) {
  while (from < tokens.size() && tokens[from].kind == Kind::Space) ++from;
  return from;
}

// Counts only Punct parentheses; tokens.size() when unbalanced.
size_t matchingParen(const std::vector<Token>& tokens, size_t open) {
  int depth = 0;
  for (size_t i = open; i < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::Punct) continue;
    if (tokens[i].text == "(") ++depth;
    if (tokens[i].text == ")" && --depth == 0) return i;
  }
  return tokens.size();
}

// Words after which a subquery in FROM has no alias of its own.
bool endsFromItem(const std::vector<Token>& tokens, size_t i) {
  if (i >= tokens.size()) return true;
  const Token& t = tokens[i];
  if (t.kind == Kind::Punct) return t.text == "," || t.text == ")" || t.text == ";";
  if (t.kind != Kind::Word) return false;
  static const char* words[] = {"where", "group", "order", "having", "union", "inner", "left", "right",
                                "join", "on", "limit", "cross", "outer", "full"};
  for (const char* w : words)
    if (isWord(t, w)) return true;
  return false;
}

std::string quoteName(std::string_view inner) {
  std::string out = "\"";
  for (char c : inner) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  out.push_back('"');
  return out;
}

std::string unquoteName(const Token& t) {
  // Brackets have no escapes; a quoted name drops the second half of each doubled quote; a Word
  // comes back as written.
  if (t.kind == Kind::Bracket) return t.text.substr(1, t.text.size() - 2);
  if (t.kind == Kind::Quoted) {
    std::string out;
    char q = t.text[0];
    for (size_t i = 1; i + 1 < t.text.size(); ++i) {
      out.push_back(t.text[i]);
      if (t.text[i] == q) ++i;
    }
    return out;
  }
  return t.text;
}

bool isName(const Token& t) { return t.kind == Kind::Word || t.kind == Kind::Bracket || t.kind == Kind::Quoted; }

}  // namespace

std::string translateJetSql(std::string_view jetSql, SqlTarget target) {
  const bool postgres = target == SqlTarget::PostgreSQL;
  std::vector<Token> tokens = tokenize(jetSql);

  // Subqueries in FROM without an alias get one.
  int aliasCount = 0;
  // Example: from (select a from t) where x gains as zentu_sub1 after the parenthesis; a subquery
  // with its own alias is left alone.
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!(isWord(tokens[i], "from") || isWord(tokens[i], "join") ||
          (tokens[i].kind == Kind::Punct && tokens[i].text == ",")))
      continue;
    size_t open = nextSolid(tokens, i + 1);
    if (open >= tokens.size() || tokens[open].text != "(") continue;
    size_t inner = nextSolid(tokens, open + 1);
    if (inner >= tokens.size() || !isWord(tokens[inner], "select")) continue;
    size_t close = matchingParen(tokens, open);
    if (close >= tokens.size()) continue;
    // The inserted Word carries its leading blank and matches no keyword; the loop then walks into
    // the subquery, aliasing nested ones too.
    if (endsFromItem(tokens, nextSolid(tokens, close + 1)))
      tokens.insert(tokens.begin() + static_cast<long>(close) + 1,
                    Token{Kind::Word, " as zentu_sub" + std::to_string(++aliasCount)});
  }

  // "top n": each select scope ends at the parenthesis that closes it or at the
  // end of the statement; its row limit goes there.
  struct Scope {
    // Parenthesis depth of the select; deeper tokens belong to subqueries or calls.
    int depth;
    std::string limit;
    bool ordered = false;  // an ORDER BY of this select itself
    // Within that ORDER BY list: the current item is descending / names its NULLs.
    bool itemDesc = false, itemNulls = false;
  };
  std::vector<Scope> scopes;
  std::string out;
  out.reserve(jetSql.size() + 16);
  int depth = 0;
  auto emit = [&](const std::string& text) {
    // A blank between adjacent minus signs keeps the output from gaining a -- comment.
    if (!out.empty() && !text.empty() && out.back() == '-' && text.front() == '-') out.push_back(' ');
    out += text;
  };
  auto trimEnd = [&] {
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  };
  // The dialect sorts NULL before every value; the server after. Each item of
  // an ORDER BY says where its NULLs go unless it says so itself.
  auto endOrderItem = [&](Scope& scope) {
    // Runs at each comma at the scope's depth and when the scope closes: order by a desc, b
    // becomes order by a desc NULLS LAST, b NULLS FIRST. Outside an ORDER BY it only clears flags.
    if (postgres && scope.ordered && !scope.itemNulls) {
      trimEnd();
      out += scope.itemDesc ? " NULLS LAST" : " NULLS FIRST";
    }
    scope.itemDesc = scope.itemNulls = false;
  };
  auto closeScopes = [&](int atDepth) {
    // Innermost first; each scope's last ORDER BY item is finished before its limit. On PostgreSQL
    // an ordered scope keeps rows tied with the last; otherwise it gets a plain LIMIT.
    while (!scopes.empty() && scopes.back().depth >= atDepth) {
      endOrderItem(scopes.back());
      if (!scopes.back().limit.empty()) {
        trimEnd();
        if (postgres && scopes.back().ordered)
          out += " FETCH FIRST " + scopes.back().limit + " ROWS WITH TIES";
        else
          out += " LIMIT " + scopes.back().limit;
      }
      scopes.pop_back();
    }
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::Bracket: {
        std::string inner = t.text.substr(1, t.text.size() - 2);
        // PostgreSQL folds unquoted names to lower case, so lowering the interior makes [Name] and
        // Name refer alike.
        emit(quoteName(postgres ? lower(inner) : inner));
        break;
      }
      case Kind::Date: {
        std::string inner = t.text.substr(1, t.text.size() - 2);
        auto value = parseJetDateTime(inner);
        if (!value) throw TranslationError("Syntax error in date in query expression '" + t.text + "'.");
        // A time alone lands on day 0: #12:30# becomes '1899-12-30 12:30:00'.
        emit("'" + formatCanonical(*value) + "'");
        break;
      }
      case Kind::Word: {
        if (isWord(t, "select")) {
          // Scopes open at this depth or deeper end before the new one starts.
          closeScopes(depth);
          scopes.push_back({depth, "", false, false, false});
          emit(t.text);
          size_t j = nextSolid(tokens, i + 1);
          if (j < tokens.size() && (isWord(tokens[j], "distinct") || isWord(tokens[j], "all"))) {
            // Emits through DISTINCT or ALL, leaving i on it, so top is sought after the keyword.
            for (; i < j; ++i) emit(tokens[i + 1].text);
            j = nextSolid(tokens, i + 1);
          }
          // Only a Number counts. Jumping i to it drops top and the blanks before it: select top 3
          // a from t becomes select a from t LIMIT 3; without a number top stays.
          if (j < tokens.size() && isWord(tokens[j], "top")) {
            size_t n = nextSolid(tokens, j + 1);
            if (n < tokens.size() && tokens[n].kind == Kind::Number) {
              scopes.back().limit = tokens[n].text;
              i = n;  // drop "top n"; the blank after it stays
            }
          }
          break;
        }
        if (isWord(t, "now")) {
          size_t next = nextSolid(tokens, i + 1);
          size_t prev = i;
          while (prev > 0 && tokens[prev - 1].kind == Kind::Space) --prev;
          bool call = next < tokens.size() && tokens[next].text == "(";
          // t.now and as now are names and kept as written.
          bool qualifiedOrAlias = prev > 0 && (tokens[prev - 1].text == "." || isWord(tokens[prev - 1], "as"));
          if (qualifiedOrAlias) {
            emit(t.text);
          } else if (!postgres) {
            emit(call ? t.text : t.text + "()");
          } else {
            // The server's now() is a time with zone and fractions; the
            // dialect's is local time in whole seconds.
            size_t close = call ? nextSolid(tokens, next + 1) : i;
            // On PostgreSQL now with arguments stays as written; now and now() are replaced, i
            // skipping the closing parenthesis.
            if (call && (close >= tokens.size() || tokens[close].text != ")")) {
              emit(t.text);
              break;
            }
            emit("date_trunc('second', LOCALTIMESTAMP)");
            i = close;
          }
          break;
        }
        // Only an ORDER BY at this select's own depth marks it; when nothing follows order, the
        // check reads order itself and fails.
        if (isWord(t, "order") && !scopes.empty() && scopes.back().depth == depth &&
            isWord(tokens[nextSolid(tokens, i + 1) < tokens.size() ? nextSolid(tokens, i + 1) : i], "by"))
          scopes.back().ordered = true;
        if (!scopes.empty() && scopes.back().depth == depth && scopes.back().ordered) {
          // desc or nulls anywhere in the current item set its flags until the next comma.
          if (isWord(t, "desc")) scopes.back().itemDesc = true;
          if (isWord(t, "nulls")) scopes.back().itemNulls = true;
        }
        emit(t.text);
        break;
      }
      case Kind::Punct:
        if (t.text == "(") {
          ++depth;
        } else if (t.text == ")") {
          // Selects opened inside close first, so (select top 1 a from t) becomes (select a from t
          // LIMIT 1).
          closeScopes(depth);
          --depth;
        } else if (t.text == ";" && depth == 0) {
          // Limits go before a top-level semicolon.
          closeScopes(0);
        } else if (t.text == "," && !scopes.empty() && scopes.back().depth == depth) {
          endOrderItem(scopes.back());
        }
        emit(t.text);
        break;
      default:
        emit(t.text);
    }
  }
  // Scopes left open at the end get their limits here.
  closeScopes(0);
  return out;
}

// Gives the one table a selection reads, unquoted, or empty for other text, a list or a join:
// select * from [Order Details] o where x=1 gives Order Details.
std::string baseTableOf(std::string_view jetSql) {
  std::vector<Token> tokens;
  try {
    tokens = tokenize(jetSql);
  } catch (const TranslationError&) {
    return "";
  }
  size_t i = nextSolid(tokens, 0);
  if (i >= tokens.size() || !isWord(tokens[i], "select")) return "";
  int depth = 0;
  // Stops at the first FROM outside parentheses; with none, nameAt falls past the end and the
  // result is empty.
  for (++i; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.text == "(") ++depth;
    if (t.text == ")") --depth;
    if (depth == 0 && isWord(t, "from")) break;
  }
  size_t nameAt = nextSolid(tokens, i + 1);
  if (nameAt >= tokens.size() || !isName(tokens[nameAt])) return "";
  size_t next = nextSolid(tokens, nameAt + 1);
  // Skips an alias after as, or a bare word that is no clause keyword.
  if (next < tokens.size() && isWord(tokens[next], "as")) next = nextSolid(tokens, nextSolid(tokens, next + 1) + 1);
  else if (next < tokens.size() && tokens[next].kind == Kind::Word && !endsFromItem(tokens, next))
    next = nextSolid(tokens, next + 1);  // alias without "as"
  // from a, b and from a inner join b give empty.
  if (next < tokens.size() && (tokens[next].text == "," || !endsFromItem(tokens, next) || isWord(tokens[next], "inner") ||
                               isWord(tokens[next], "left") || isWord(tokens[next], "right") ||
                               isWord(tokens[next], "join") || isWord(tokens[next], "cross") ||
                               isWord(tokens[next], "union")))
    return "";
  return unquoteName(tokens[nameAt]);
}

bool isBareName(std::string_view text) {
  // A statement, asked on every open, is told by its first word having more
  // after it, without reading all of it.
  size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  // A leading word followed by more marks a statement: select * from t is refused without
  // tokenizing.
  if (first < text.size() && isWordChar(static_cast<unsigned char>(text[first])) &&
      !std::isdigit(static_cast<unsigned char>(text[first]))) {
    while (first < text.size() && isWordChar(static_cast<unsigned char>(text[first]))) ++first;
    size_t after = first;
    while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
    if (after < text.size()) return false;
  }
  // Other text is tokenized: [Order Details] counts as a name, 123 does not, unterminated text
  // gives false.
  std::vector<Token> tokens;
  try {
    tokens = tokenize(text);
  } catch (const TranslationError&) {
    return false;
  }
  size_t i = nextSolid(tokens, 0);
  // select alone is refused.
  return i < tokens.size() && isName(tokens[i]) && nextSolid(tokens, i + 1) == tokens.size() &&
         !isWord(tokens[i], "select");
}

}  // namespace zentu::dataaccess
