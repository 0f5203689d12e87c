// The dialect's date functions: reading date texts, serial numbers, datediff,
// dateadd and clng, both directly and as the SQL functions a statement calls.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "platform/dataaccess/jet_datetime.h"
#include "platform/dataaccess/sqlite_functions.h"

using namespace zentu::dataaccess;

namespace {

// On the first call this opens one in-memory database with the Jet functions and prepares one
// statement, which every later input reuses. Setup failure aborts, because no later input could be
// tested. ?1 is the unit for both datediff and dateadd, and ?3 is the date they share.
sqlite3_stmt* functionCalls() {
  static sqlite3* db = [] {
    sqlite3* opened = nullptr;
    if (sqlite3_open(":memory:", &opened) != SQLITE_OK || registerJetFunctions(opened) != SQLITE_OK) std::abort();
    return opened;
  }();
  // Function-local statics start on first use in order, so db is ready before the statement is
  // prepared.
  static sqlite3_stmt* statement = [] {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db, "select datediff(?1, ?2, ?3), dateadd(?1, ?4, ?3), clng(?4), cdbl(?2)", -1,
                           &prepared, nullptr) != SQLITE_OK)
      std::abort();
    return prepared;
  }();
  return statement;
}

// A value as a statement may hand it over: a number or a text.
void bindFuzzed(sqlite3_stmt* statement, int index, FuzzedDataProvider& in) {
  // There are four choices: 0 binds an integer, 1 a double, 2 NULL, and 3 a text of up to 40
  // bytes.
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: sqlite3_bind_int64(statement, index, in.ConsumeIntegral<int64_t>()); break;
    case 1: sqlite3_bind_double(statement, index, in.ConsumeFloatingPoint<double>()); break;
    case 2: sqlite3_bind_null(statement, index); break;
    default: {
      const std::string text = in.ConsumeRandomLengthString(40);
      // SQLITE_TRANSIENT makes SQLite copy the text, because the local string ends with this
      // block.
      sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string unit = in.ConsumeRandomLengthString(6);
  const std::string first = in.ConsumeRandomLengthString(40);
  const std::string second = in.ConsumeRandomLengthString(40);
  const int64_t count = in.ConsumeIntegral<int64_t>();
  const double number = in.ConsumeFloatingPoint<double>();

  const auto a = parseJetDateTime(first);
  const auto b = parseJetDateTime(second);
  if (a) {
    // The canonical text is what date columns hold: it must read back as itself.
    const auto again = parseJetDateTime(formatCanonical(*a));
    if (!again || !(*again == *a)) std::abort();
    // The serial round trip may give no value, and it is compared only when it does.
    const auto fromSeconds = fromSerialSeconds(toSerialSeconds(*a));
    if (fromSeconds && !(*fromSeconds == *a)) std::abort();
    // These results are unused; these calls only have to run without a crash.
    fromDayNumber(toDayNumber(*a));
    jetDateAdd(unit, count, *a);
    if (b) jetDateDiff(unit, *a, *b);
  }
  fromSerialSeconds(count);
  fromDayNumber(number);
  jetRoundToLong(number);

  sqlite3_stmt* statement = functionCalls();
  // The statement is shared across inputs, so the step and bindings of the previous input are
  // cleared before binding.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  sqlite3_bind_text(statement, 1, unit.c_str(), static_cast<int>(unit.size()), SQLITE_TRANSIENT);
  for (int index = 2; index <= 4; ++index) bindFuzzed(statement, index, in);
  sqlite3_step(statement);
  // The second reset leaves the statement idle between inputs. The step's result is not inspected.
  sqlite3_reset(statement);
  return 0;
}
