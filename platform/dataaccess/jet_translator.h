// Turns a statement written in the Jet/Access dialect into the SQL of one
// engine. Pure text work: the statement is read once into tokens and written
// out for the target; no engine is called here.
//
//                       SQLite                       PostgreSQL
//   #date#           -> 'YYYY-MM-DD HH:MM:SS'          (same; the literal takes its
//                                                       column's type, timestamp or text)
//   select top n ... -> select ... LIMIT n           ... FETCH FIRST n ROWS WITH TIES
//                       (at the end of that select's    when the select orders its rows
//                       scope)                          (top keeps ties), else LIMIT n
//   now              -> now()                        date_trunc('second', LOCALTIMESTAMP)
//   [name]           -> "name"                       "name" in lower case (names are
//                                                       created unquoted, so folded)
//   order by a, b desc -> (same)                     order by a NULLS FIRST, b desc NULLS LAST
//                                                       (NULL sorts first, as in the dialect)
//   from (subquery)  -> from (subquery) as zentu_subN when it has no alias
//   --               -> - -     (the dialect has no comments: "-%d" with a
//                                negative value is a double negation)
//
// The dialect's functions (datediff, dateadd, clng, cdbl) keep their names:
// the SQLite provider registers them, the PostgreSQL schema creates them.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentu::dataaccess {

class TranslationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class SqlTarget { SQLite, PostgreSQL };

// Throws TranslationError for an unterminated text, name or date constant and
// for a date constant that is not a date.
std::string translateJetSql(std::string_view jetSql, SqlTarget target = SqlTarget::SQLite);

// The table a "select ... from TABLE [alias] [where|order|group ...]" reads,
// without quotes or brackets; empty when the statement reads more than one
// table, a subquery, or is not such a selection.
std::string baseTableOf(std::string_view jetSql);

// True when the text is one plain table or view name (possibly bracketed).
bool isBareName(std::string_view text);

}  // namespace zentu::dataaccess
