// A statement's shape: its text with the values it compares, inserts or sets
// lifted out as numbered parameters (?1, ?2, ...). Statements that differ only
// in those values share one shape, so a provider can translate and prepare the
// shape once and bind each statement's values to it.
//
// Lifted: text constants, #date# constants (as their canonical text, which is
// what the translation writes for them) and whole numbers of up to 18 digits,
// in selections, inserts, updates and deletes. Kept as written, because the
// engine reads them as more than a value: the result column list (a column's
// name is its text), a whole number standing as an ORDER BY or GROUP BY term
// (a column position), "top n", and the pattern of LIKE and GLOB (a constant
// pattern can use an index).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataaccess/value.h"

namespace zentu::dataaccess {

struct StatementShape {
  std::string text;           // the dialect's text with ?N where the values stood
  std::vector<Value> values;  // parameter N is values[N-1]: Text or Int64
};

// Nothing when the statement is no single selection, insert, update or delete,
// names parameters of its own, or is not well formed (an unterminated text, a
// date constant that is no date): such a statement is run as written.
std::optional<StatementShape> shapeOf(std::string_view jetSql);

}  // namespace zentu::dataaccess
