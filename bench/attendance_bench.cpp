// Attendance run speed on a generated month: employee-days evaluated per second
// through the engine, for a fixed-hours run and a shift run, and how that
// compares with executing the very statements the engine issued directly on the
// same SQLite engine. A second size with twice the employees shows how the cost
// grows.
//
//   attendance_bench [employees] [days] [rounds]
//
// The engine's statements are captured once per kind of run (an SQLite trace
// installed on every connection the process opens), then each round runs the
// engine and the replay on fresh copies of the same database, side by side.
// The databases live in /dev/shm when it is writable (or in ZENTU_BENCH_DIR):
// every employee's statements commit together, and disk syncs would otherwise
// measure the disk. After every round the results and punch marks the engine
// left are compared with those the replay left; a difference ends the
// benchmark with a failure.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "attendance/attendance_run.h"
#include "attendance/run_state.h"
#include "bench/month_data.h"
#include "bench/statement_replay.h"
#include "db/schema.h"
#include "platform/common/strprintf.h"
#include "tools/common/command_line.h"

using zentu::strprintf;
using zentu::attendance::RunKind;
using zentu::bench::check;
namespace fs = std::filesystem;

namespace {

struct Shape {
  int employees = 500;
  int days = 31;
  int rounds = 3;
};

// The month of bench/month_data.h in a new SQLite file.
void generate(const std::string& path, const Shape& shape) {
  zentu::db::createSchema(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  auto exec = [&](const std::string& sql) { check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str()); };
  exec("begin");
  const int punches = zentu::bench::generateAttendanceMonth(exec, {shape.employees, shape.days});
  exec("commit");
  sqlite3_close(db);
  std::printf("generated: %d employees, %d days, %d punches\n", shape.employees, shape.days, punches);
}

zentu::bench::Took runEngine(const std::string& path, const Shape& shape, RunKind kind) {
  const zentu::attendance::RunParameters p = zentu::attendance::makeRunParameters(
      "", "", 0, "2024-03-01", strprintf("2024-03-%02d", shape.days),
      kind == RunKind::FixedHours ? std::optional<int>(1) : std::nullopt, "Provider=SQLite;Data Source=" + path);
  const zentu::bench::Stopwatch watch;
  const int16_t state = zentu::attendance::runAttendance(kind, p, zentu::attendance::defaultLanguageStrings(kind));
  const zentu::bench::Took took = watch.took();
  if (state != zentu::attendance::state::kDone) {
    std::fprintf(stderr, "the run ended with state %d\n", state);
    std::exit(1);
  }
  return took;
}

// What a run leaves behind: its results and the punches with their marks.
struct Outcome {
  std::string results, punches;
};

Outcome outcomeOf(const std::string& path) {
  return {zentu::bench::contents(path, "select * from kaoq_result order by id"),
          zentu::bench::contents(path, "select * from KAOQ_DATA order by id")};
}

struct Measured {
  double engineWall = 0, engineCpu = 0;
};

struct BothKinds {
  Measured fixedHours, shift;
};

BothKinds measure(const std::string& dir, const Shape& shape) {
  const std::string base = dir + "/base.db", work = dir + "/work.db";
  fs::remove(base);
  generate(base, shape);
  auto fresh = [&] { fs::copy_file(base, work, fs::copy_options::overwrite_existing); };

  BothKinds both;
  for (RunKind kind : {RunKind::FixedHours, RunKind::Shift}) {
    const char* name = kind == RunKind::FixedHours ? "fixed-hours" : "shift";
    std::vector<std::string> statements;
    fresh();
    {
      const zentu::bench::StatementRecording recording(statements);
      runEngine(work, shape, kind);
    }
    const int employeeDays = zentu::bench::scalar(work, "select count(*) from kaoq_result");

    std::vector<double> engineWall, engineCpu, directWall, directCpu;
    for (int round = 0; round < shape.rounds; ++round) {
      fresh();
      const zentu::bench::Took e = runEngine(work, shape, kind);
      const Outcome engineOutcome = outcomeOf(work);
      fresh();
      const zentu::bench::Took d = zentu::bench::replay(work, statements);
      const Outcome directOutcome = outcomeOf(work);
      zentu::bench::expectSameContents("kaoq_result", engineOutcome.results, directOutcome.results);
      zentu::bench::expectSameContents("KAOQ_DATA", engineOutcome.punches, directOutcome.punches);
      engineWall.push_back(e.wall);
      engineCpu.push_back(e.cpu);
      directWall.push_back(d.wall);
      directCpu.push_back(d.cpu);
    }
    const double ew = zentu::bench::median(engineWall), ec = zentu::bench::median(engineCpu);
    const double dw = zentu::bench::median(directWall), dc = zentu::bench::median(directCpu);
    std::printf("  %s run: %d employee-days, %zu statements, kaoq_result and KAOQ_DATA the same after both\n", name,
                employeeDays, statements.size());
    std::printf("    engine: wall %.3f s = %.0f employee-days/s, cpu %.3f s\n", ew, employeeDays / ew, ec);
    std::printf("    same statements directly on SQLite: wall %.3f s = %.0f employee-days/s, cpu %.3f s\n", dw,
                employeeDays / dw, dc);
    std::printf("    engine / direct: wall %.2f, cpu %.2f (median of %d rounds)\n", ew / dw, ec / dc, shape.rounds);
    (kind == RunKind::FixedHours ? both.fixedHours : both.shift) = {ew, ec};
  }
  return both;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows as it comes, also into a file
  Shape shape;
  const zentu::cli::Program program{"attendance_bench",
                                    "Usage: attendance_bench [EMPLOYEES [DAYS [ROUNDS]]]\n"
                                    "Employee-days per second of fixed-hours and shift runs, and the ratio of a\n"
                                    "run's time to the same statements run directly on SQLite, at EMPLOYEES and\n"
                                    "twice as many. DAYS 1 to 31; ROUNDS measured, the median taken.\n"};
  zentu::cli::answerHelpAndVersion(program, argc, argv);
  zentu::cli::expectAtMost(program, argc, argv, 3);
  shape.employees = int(zentu::cli::positionalNumber(program, argc, argv, 1, "EMPLOYEES", 1, 100000, shape.employees));
  shape.days = int(zentu::cli::positionalNumber(program, argc, argv, 2, "DAYS", 1, 31, shape.days));
  shape.rounds = int(zentu::cli::positionalNumber(program, argc, argv, 3, "ROUNDS", 1, 1000, shape.rounds));

  const std::string dir = zentu::bench::makeScratchFolder("attendance-bench");

  std::printf("size 1: %d employees\n", shape.employees);
  const BothKinds one = measure(dir, shape);
  Shape twice = shape;
  twice.employees *= 2;
  std::printf("size 2: %d employees\n", twice.employees);
  const BothKinds two = measure(dir, twice);
  fs::remove_all(dir);

  std::printf("engine time, twice the employees / once (2.00 would be the same cost per employee-day):\n");
  std::printf("  fixed-hours: wall %.2f, cpu %.2f\n", two.fixedHours.engineWall / one.fixedHours.engineWall,
              two.fixedHours.engineCpu / one.fixedHours.engineCpu);
  std::printf("  shift:       wall %.2f, cpu %.2f\n", two.shift.engineWall / one.shift.engineWall,
              two.shift.engineCpu / one.shift.engineCpu);
  return 0;
}
