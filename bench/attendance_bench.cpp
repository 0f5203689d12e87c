// Attendance run speed on a generated month: employee-days evaluated per second
// through the engine, for a fixed-hours run and a shift run, and how that
// compares with executing the very statements the engine issued directly on the
// same SQLite engine. A second size with twice the employees, measured in turn
// with the first, shows how the cost grows.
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

// One size of the month for one kind of run: its database, the statements the
// engine issued on it, and the times of every round.
struct Size {
  Shape shape;
  RunKind kind;
  std::string base, work;
  std::vector<std::string> statements;
  int employeeDays = 0;
  std::vector<double> engineWall, engineCpu, directWall, directCpu;

  void fresh() const { fs::copy_file(base, work, fs::copy_options::overwrite_existing); }
};

Size prepare(const std::string& dir, const Shape& shape, RunKind kind) {
  const std::string base = dir + strprintf("/base-%d.db", shape.employees);
  if (!fs::exists(base)) generate(base, shape);
  Size size{shape, kind, base, dir + strprintf("/work-%d.db", shape.employees), {}, 0, {}, {}, {}, {}};
  size.fresh();
  {
    const zentu::bench::StatementRecording recording(size.statements);
    runEngine(size.work, shape, kind);
  }
  size.employeeDays = zentu::bench::scalar(size.work, "select count(*) from kaoq_result");
  return size;
}

// The engine, then the replay of its statements, each on a fresh copy; what
// they left must be the same.
void measureRound(Size& size) {
  size.fresh();
  const zentu::bench::Took e = runEngine(size.work, size.shape, size.kind);
  const Outcome engineOutcome = outcomeOf(size.work);
  size.fresh();
  const zentu::bench::Took d = zentu::bench::replay(size.work, size.statements);
  const Outcome directOutcome = outcomeOf(size.work);
  zentu::bench::expectSameContents("kaoq_result", engineOutcome.results, directOutcome.results);
  zentu::bench::expectSameContents("KAOQ_DATA", engineOutcome.punches, directOutcome.punches);
  size.engineWall.push_back(e.wall);
  size.engineCpu.push_back(e.cpu);
  size.directWall.push_back(d.wall);
  size.directCpu.push_back(d.cpu);
}

void report(const Size& size) {
  const double ew = zentu::bench::median(size.engineWall), ec = zentu::bench::median(size.engineCpu);
  const double dw = zentu::bench::median(size.directWall), dc = zentu::bench::median(size.directCpu);
  const int n = size.employeeDays;
  std::printf("  %d employees: %d employee-days, %zu statements, kaoq_result and KAOQ_DATA the same after both\n",
              size.shape.employees, n, size.statements.size());
  std::printf("    engine: wall %.3f s = %.0f employee-days/s, cpu %.3f s\n", ew, n / ew, ec);
  std::printf("    same statements directly on SQLite: wall %.3f s = %.0f employee-days/s, cpu %.3f s\n", dw, n / dw, dc);
  std::printf("    engine / direct: wall %.2f, cpu %.2f (median of %zu rounds)\n", ew / dw, ec / dc, size.engineWall.size());
}

// Both sizes of one kind of run. The sizes take turns, so that a machine whose
// load changes meanwhile weighs on both alike; the growth is the median of
// each round's own.
void measure(const std::string& dir, const Shape& shape, RunKind kind) {
  Shape twice = shape;
  twice.employees *= 2;
  Size one = prepare(dir, shape, kind), two = prepare(dir, twice, kind);
  std::vector<double> growthWall, growthCpu;
  for (int round = 0; round < shape.rounds; ++round) {
    measureRound(one);
    measureRound(two);
    growthWall.push_back(two.engineWall.back() / one.engineWall.back());
    growthCpu.push_back(two.engineCpu.back() / one.engineCpu.back());
  }
  std::printf("%s run:\n", kind == RunKind::FixedHours ? "fixed-hours" : "shift");
  report(one);
  report(two);
  std::printf("  engine time, twice the employees / once (2.00 would be the same cost per employee-day): wall %.2f, "
              "cpu %.2f\n",
              zentu::bench::median(growthWall), zentu::bench::median(growthCpu));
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

  measure(dir, shape, RunKind::FixedHours);
  measure(dir, shape, RunKind::Shift);
  fs::remove_all(dir);
  return 0;
}
