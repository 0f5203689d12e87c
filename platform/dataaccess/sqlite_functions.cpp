/*
 * Registers scalar SQL functions on an SQLite connection. Dates may arrive as text or day numbers,
 * and numbers as numbers, numeric text or dates. Each function returns NULL when any argument is
 * NULL. It reports bad input through sqlite3_result_error, so the statement fails with that
 * message. Dates are returned as canonical text.
 */
#include "platform/dataaccess/sqlite_functions.h"

#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/common/textnum.h"
#include "platform/dataaccess/jet_datetime.h"

namespace zentu::dataaccess {
namespace {

std::string textOf(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  // sqlite3_value_bytes is read after the text, so it gives that text's length and keeps any
  // embedded zero bytes.
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

// A whole text that reads as a decimal number, blanks around it allowed.
std::optional<double> numberFromText(const std::string& text) {
  size_t used = 0;
  std::optional<double> d = parseLeadingDecimal(text, &used);
  if (!d) return std::nullopt;
  while (used < text.size() && (text[used] == ' ' || text[used] == '\t')) ++used;
  // Text left after trailing blanks rejects the whole value: "12abc" is not read as 12.
  if (used != text.size()) return std::nullopt;
  return d;
}

// A date argument: a date text or a day number.
std::optional<JetDateTime> dateArgument(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    // Integers and reals alike are day numbers. An out-of-range day gives nullopt, which callers
    // report as a mismatch.
    case SQLITE_FLOAT: return fromDayNumber(sqlite3_value_double(v));
    case SQLITE_TEXT: return parseJetDateTime(textOf(v));
    default: return std::nullopt;
  }
}

// A numeric argument: a number, a numeric text, or a date (its day number).
std::optional<double> numberArgument(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT: {
      std::string text = textOf(v);
      // The number is tried before the date, so a text such as "2" is the number 2.
      if (auto d = numberFromText(text)) return d;
      if (auto date = parseJetDateTime(text)) return toDayNumber(*date);
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

bool anyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

// Length -1 makes SQLite read up to the terminating zero. SQLite copies the message, so the
// temporary string may go.
void fail(sqlite3_context* ctx, const std::string& message) { sqlite3_result_error(ctx, message.c_str(), -1); }

void dateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string unit = textOf(argv[0]);
  auto a = dateArgument(argv[1]);
  auto b = dateArgument(argv[2]);
  // Names the first argument that failed to read as a date.
  if (!a || !b) return fail(ctx, "datediff: data type mismatch: '" + textOf(!a ? argv[1] : argv[2]) + "' is not a date");
  auto diff = jetDateDiff(unit, *a, *b);
  if (!diff) return fail(ctx, "datediff: invalid interval '" + unit + "'");
  sqlite3_result_int64(ctx, *diff);
}

void dateAdd(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string unit = textOf(argv[0]);
  auto count = numberArgument(argv[1]);
  auto base = dateArgument(argv[2]);
  if (!count || !base) return fail(ctx, "dateadd: data type mismatch");
  // A fractional count is rounded as clng rounds it.
  double n = std::nearbyint(*count);
  // The bound lies below 2^53, so the rounded count is an exact integer and its cast to int64_t
  // stays defined.
  if (std::fabs(n) > 9.0e15) return fail(ctx, "dateadd: overflow");
  auto result = jetDateAdd(unit, static_cast<int64_t>(n), *base);
  if (!result) return fail(ctx, "dateadd: invalid interval '" + unit + "' or date out of range");
  std::string text = formatCanonical(*result);
  // SQLITE_TRANSIENT makes SQLite copy the text before the local string is destroyed.
  sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void cLng(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  // Integer storage is checked without passing through a double: 3000000000 fails as overflow, and
  // 5 returns 5.
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
    sqlite3_int64 v = sqlite3_value_int64(argv[0]);
    if (v < INT32_MIN || v > INT32_MAX) return fail(ctx, "clng: overflow");
    return sqlite3_result_int64(ctx, v);
  }
  auto d = numberArgument(argv[0]);
  if (!d) return fail(ctx, "clng: data type mismatch: '" + textOf(argv[0]) + "'");
  // Other input is rounded by jetRoundToLong, which yields nullopt when the result does not fit.
  auto rounded = jetRoundToLong(*d);
  if (!rounded) return fail(ctx, "clng: overflow");
  sqlite3_result_int64(ctx, *rounded);
}

void cDbl(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
  auto d = numberArgument(argv[0]);
  if (!d) return fail(ctx, "cdbl: data type mismatch: '" + textOf(argv[0]) + "'");
  // A date argument comes back as its day number.
  sqlite3_result_double(ctx, *d);
}

void now(sqlite3_context* ctx, int, sqlite3_value**) {
  std::string text = formatCanonical(localNow());
  sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

int registerJetFunctions(sqlite3* db) {
  struct Entry {
    const char* name;
    int args;
    bool deterministic;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  };
  static const Entry entries[] = {
      {"datediff", 3, true, dateDiff}, {"dateadd", 3, true, dateAdd}, {"clng", 1, true, cLng},
      {"cdbl", 1, true, cDbl},         {"now", 0, false, now},
  };
  for (const Entry& e : entries) {
    // SQLITE_DETERMINISTIC lets SQLite reuse a call's result for equal arguments. now lacks it
    // because each call reads the clock.
    int flags = SQLITE_UTF8 | (e.deterministic ? SQLITE_DETERMINISTIC : 0);
    // The null step and final callbacks make these scalar functions. The fixed argument count
    // makes a call with any other count fail when prepared.
    int rc = sqlite3_create_function_v2(db, e.name, e.args, flags, nullptr, e.fn, nullptr, nullptr, nullptr);
    // Functions registered before the failure stay registered on the connection.
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

}  // namespace zentu::dataaccess
