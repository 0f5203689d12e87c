// Attendance and patrol results from the punches of a sample database: a
// fixed-hours run for department 1 and a shift run for department 2
// (Zentu.Attendance, State until 1000), then a patrol run for every patrol
// user (Zentu.Patrol, CurrentState until -1). No controller is needed.
//
//   examples/run_example.sh none build/bin/example_attendance_patrol
#include <cstdio>
#include <string>

#include "db/oledb2.h"
#include "examples/cpp/example_support.h"
#include "platform/common/strprintf.h"
#include "zentu/client.h"

namespace {

using example::check;
using zentu::client::Object;

const char* const kFirst = "2026-03-02";
const char* const kLast = "2026-03-08";

void attendancePatrolExample() {
  auto sample = example::sampleDatabase("attendance.db", 30, true);

  Object att = zentu::client::create("Zentu.Attendance");
  att.set("ConnectionString", sample.connectionString);
  auto attendanceRun = [&](const std::string& what, const char* method, std::vector<zentu::client::Variant> args) {
    att.call(method, std::move(args));  // returns at once; State is 1 or 2 while the run works
    int state = example::waitFor(what, [&] { return att.get("State").toInt(); },
                                 [](int s) { return s == 1000 || s < 0; });
    std::printf("attendance run (%s): state %d\n", what.c_str(), state);
    check(state == 1000, "the attendance run (" + what + ") ended with state " + std::to_string(state));
  };
  // Arguments: employee number, card number, department, first day, last day[, rest-day mode].
  attendanceRun("fixed hours, department 1", "NormalTreatment", {"", "", 1, kFirst, kLast, int16_t(1)});
  attendanceRun("shifts, department 2", "ReverseTreatment", {"", "", 2, kFirst, kLast});

  Object patrol = zentu::client::create("Zentu.Patrol");
  patrol.set("ConnectionString", sample.connectionString);
  patrol.call("Treatment", {0, 0, kFirst, kLast});  // every patrol user, every day of the range
  example::waitFor("patrol", [&] { return patrol.get("CurrentState").toInt(); }, [](int s) { return s == -1; });
  std::printf("patrol run: state -1 (ended)\n");

  oledb2::CADODatabase db;
  db.Open(sample.connectionString);
  long days = example::scalar(db, "select count(*) from kaoq_result");
  long late = example::scalar(db, "select sum(cdcs) from kaoq_result");
  long rest = example::scalar(db, "select count(*) from kaoq_result where isrest>0");
  std::printf("kaoq_result: %ld employee-days, %ld rest days or holidays, %ld late\n", days, rest, late);
  const char* const names[] = {"free day", "on time", "early", "late", "missed"};
  long patrolRows = 0;
  for (int code = 0; code <= 4; ++code) {
    long n = example::scalar(db, zentu::strprintf("select count(*) from XJ_RESULT where result=%d", code));
    std::printf("XJ_RESULT %s: %ld\n", names[code], n);
    patrolRows += n;
  }
  check(days > 0 && patrolRows > 0, "no results written");
}

}  // namespace

int main() { return example::run(attendancePatrolExample); }
