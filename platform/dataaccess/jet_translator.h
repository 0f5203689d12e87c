// Turns a statement written in the Jet/Access dialect into standard SQL that an
// embedded engine accepts. Pure text work: no engine is called here, so another
// target can reuse it.
//
//   #date#           -> 'YYYY-MM-DD HH:MM:SS' (the canonical text of date columns)
//   select top n ... -> select ... LIMIT n (at the end of that select's scope)
//   now              -> now()   (a bare now is a call in the dialect)
//   [name]           -> "name"
//   from (subquery)  -> from (subquery) as zentu_subN when it has no alias
//   --               -> - -     (the dialect has no comments: "-%d" with a
//                                negative value is a double negation)
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentu::dataaccess {

class TranslationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws TranslationError for an unterminated text, name or date constant and
// for a date constant that is not a date.
std::string translateJetSql(std::string_view jetSql);

// The table a "select ... from TABLE [alias] [where|order|group ...]" reads,
// without quotes or brackets; empty when the statement reads more than one
// table, a subquery, or is not such a selection.
std::string baseTableOf(std::string_view jetSql);

// True when the text is one plain table or view name (possibly bracketed).
bool isBareName(std::string_view text);

}  // namespace zentu::dataaccess
