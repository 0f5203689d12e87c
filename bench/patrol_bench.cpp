// Patrol evaluation speed on a generated month of patrols: checkpoints scored
// per second through the engine, and how that compares with executing the very
// statements the engine issued directly on the same SQLite engine. A second
// size with twice the users shows how the cost grows.
//
//   patrol_bench [users] [days] [checkpoints-per-line] [rounds]
//
// The engine's statements are captured once (an SQLite trace installed on every
// connection the process opens), then each round runs the engine and the
// replay on fresh copies of the same database, side by side; after every round
// the results and punch marks the two left are compared, and a difference ends
// the benchmark with a failure. ZENTU_BENCH_DIR
// picks the folder for the databases; memory-backed by default.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/month_data.h"
#include "bench/statement_replay.h"
#include "db/schema.h"
#include "patrol/evaluation.h"
#include "platform/common/strprintf.h"
#include "tools/common/command_line.h"

using zentu::strprintf;
using zentu::bench::check;
using zentu::bench::median;
using zentu::bench::Stopwatch;
using zentu::bench::Took;
namespace fs = std::filesystem;

namespace {

struct Shape {
  int users = 200;
  int days = 30;
  int checkpointsPerLine = 5;
  int rounds = 3;
  int lines = 40;
};

// The month of bench/month_data.h in a new SQLite file.
void generate(const std::string& path, const Shape& shape) {
  zentu::db::createSchema(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  auto exec = [&](const std::string& sql) { check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str()); };
  exec("begin");
  const int punches = zentu::bench::generatePatrolMonth(exec, {shape.users, shape.days, shape.checkpointsPerLine, shape.lines});
  exec("commit");
  sqlite3_close(db);
  std::printf("generated: %d patrol users, %d lines of %d checkpoints, %d days, %d punches\n", shape.users,
              shape.lines, shape.checkpointsPerLine, shape.days, punches);
}

// What a run leaves behind. A missed checkpoint and a free day record the
// moment of the run as their real time, which differs between any two runs.
constexpr const char* kResults =
    "select id,gzbhid,begindate,begintime,endtime,case when result in (0,4) then null else realtime end,lineid,"
    "mjjbh,linelistid,result from XJ_RESULT order by id";
constexpr const char* kPunches = "select * from MJ_RECORD_SKSJ order by bh";

Took runEngine(const std::string& path, const Shape& shape) {
  zentu::patrol::RunParameters p;
  p.startDate = "2024-03-01";
  p.endDate = strprintf("2024-03-%02d", shape.days);
  p.connectionString = "Provider=SQLite;Data Source=" + path;
  std::atomic<int32_t> state{0};
  const Stopwatch watch;
  const auto outcome = zentu::patrol::evaluatePatrol(p, state);
  const Took took = watch.took();
  if (outcome != zentu::patrol::RunOutcome::Completed) {
    std::fprintf(stderr, "the evaluation did not complete\n");
    std::exit(1);
  }
  return took;
}

// One size of the month: its database, the statements the engine issued on
// it, and the times of every round.
struct Size {
  Shape shape;
  std::string base, work;
  std::vector<std::string> statements;
  int checkpoints = 0;
  std::vector<double> engineWall, engineCpu, directWall, directCpu;

  void fresh() const { fs::copy_file(base, work, fs::copy_options::overwrite_existing); }
};

Size prepare(const std::string& dir, const Shape& shape) {
  Size size{shape, dir + strprintf("/base-%d.db", shape.users), dir + strprintf("/work-%d.db", shape.users), {}, 0, {}, {}, {}, {}};
  generate(size.base, shape);
  size.fresh();
  {
    const zentu::bench::StatementRecording recording(size.statements);
    runEngine(size.work, shape);
  }
  size.checkpoints = zentu::bench::scalar(size.work, "select count(*) from XJ_RESULT");
  return size;
}

// The engine, then the replay of its statements, each on a fresh copy; what
// they left must be the same.
void measureRound(Size& size) {
  size.fresh();
  const Took e = runEngine(size.work, size.shape);
  const std::string engineResults = zentu::bench::contents(size.work, kResults);
  const std::string enginePunches = zentu::bench::contents(size.work, kPunches);
  size.fresh();
  const Took d = zentu::bench::replay(size.work, size.statements);
  zentu::bench::expectSameContents("XJ_RESULT", engineResults, zentu::bench::contents(size.work, kResults));
  zentu::bench::expectSameContents("MJ_RECORD_SKSJ", enginePunches, zentu::bench::contents(size.work, kPunches));
  size.engineWall.push_back(e.wall);
  size.engineCpu.push_back(e.cpu);
  size.directWall.push_back(d.wall);
  size.directCpu.push_back(d.cpu);
}

void report(const Size& size) {
  const double ew = median(size.engineWall), ec = median(size.engineCpu);
  const double dw = median(size.directWall), dc = median(size.directCpu);
  const int n = size.checkpoints;
  std::printf("%d patrol users: %d checkpoints scored per run, %zu statements (median of %zu rounds); XJ_RESULT and "
              "MJ_RECORD_SKSJ the same after both\n",
              size.shape.users, n, size.statements.size(), size.engineWall.size());
  std::printf("  engine:                 wall %.3f s = %.0f checkpoints/s, cpu %.3f s = %.0f checkpoints/s\n", ew, n / ew,
              ec, n / ec);
  std::printf("  same statements direct: wall %.3f s = %.0f checkpoints/s, cpu %.3f s = %.0f checkpoints/s\n", dw, n / dw,
              dc, n / dc);
  std::printf("  engine / direct: wall %.2f, cpu %.2f\n", ew / dw, ec / dc);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows as it comes, also into a file
  Shape shape;
  const zentu::cli::Program program{"patrol_bench",
                                    "Usage: patrol_bench [USERS [DAYS [CHECKPOINTS [ROUNDS]]]]\n"
                                    "Checkpoints per second of a patrol run, and the ratio of its time to the\n"
                                    "same statements run directly on SQLite, at USERS and twice as many. DAYS 1\n"
                                    "to 31; CHECKPOINTS per line; ROUNDS measured, the median taken.\n"};
  zentu::cli::answerHelpAndVersion(program, argc, argv);
  zentu::cli::expectAtMost(program, argc, argv, 4);
  shape.users = int(zentu::cli::positionalNumber(program, argc, argv, 1, "USERS", 1, 100000, shape.users));
  shape.days = int(zentu::cli::positionalNumber(program, argc, argv, 2, "DAYS", 1, 31, shape.days));
  shape.checkpointsPerLine =
      int(zentu::cli::positionalNumber(program, argc, argv, 3, "CHECKPOINTS", 1, 1000, shape.checkpointsPerLine));
  shape.rounds = int(zentu::cli::positionalNumber(program, argc, argv, 4, "ROUNDS", 1, 1000, shape.rounds));

  const std::string dir = zentu::bench::makeScratchFolder("patrol-bench");
  Shape twice = shape;
  twice.users *= 2;
  Size one = prepare(dir, shape), two = prepare(dir, twice);
  // The sizes take turns, so that a machine whose load changes meanwhile
  // weighs on both alike; the growth is the median of each round's own.
  std::vector<double> growthWall, growthCpu;
  for (int round = 0; round < shape.rounds; ++round) {
    measureRound(one);
    measureRound(two);
    growthWall.push_back(two.engineWall.back() / one.engineWall.back());
    growthCpu.push_back(two.engineCpu.back() / one.engineCpu.back());
  }
  fs::remove_all(dir);
  report(one);
  report(two);
  std::printf("engine time, twice the users / once (2.00 would be the same cost per checkpoint): wall %.2f, cpu %.2f\n",
              median(growthWall), median(growthCpu));
  return 0;
}
