// Patrol evaluation speed on a generated month of patrols: checkpoints scored
// per second through the engine, and how that compares with executing the very
// statements the engine issued directly on the same SQLite engine.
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

}  // namespace

int main(int argc, char** argv) {
  Shape shape;
  const zentu::cli::Program program{"patrol_bench",
                                    "Usage: patrol_bench [USERS [DAYS [CHECKPOINTS [ROUNDS]]]]\n"
                                    "Checkpoints per second of a patrol run, and the ratio of its time to the\n"
                                    "same statements run directly on SQLite. DAYS 1 to 31; CHECKPOINTS per line;\n"
                                    "ROUNDS measured, the median taken.\n"};
  zentu::cli::answerHelpAndVersion(program, argc, argv);
  zentu::cli::expectAtMost(program, argc, argv, 4);
  shape.users = int(zentu::cli::positionalNumber(program, argc, argv, 1, "USERS", 1, 100000, shape.users));
  shape.days = int(zentu::cli::positionalNumber(program, argc, argv, 2, "DAYS", 1, 31, shape.days));
  shape.checkpointsPerLine =
      int(zentu::cli::positionalNumber(program, argc, argv, 3, "CHECKPOINTS", 1, 1000, shape.checkpointsPerLine));
  shape.rounds = int(zentu::cli::positionalNumber(program, argc, argv, 4, "ROUNDS", 1, 1000, shape.rounds));

  const std::string dir = zentu::bench::makeScratchFolder("patrol-bench");
  const std::string base = dir + "/base.db", work = dir + "/work.db";
  generate(base, shape);
  auto fresh = [&] { fs::copy_file(base, work, fs::copy_options::overwrite_existing); };

  std::vector<std::string> statements;
  fresh();
  {
    const zentu::bench::StatementRecording recording(statements);
    runEngine(work, shape);
  }
  const int checkpoints = zentu::bench::scalar(work, "select count(*) from XJ_RESULT");

  std::vector<double> engineWall, engineCpu, directWall, directCpu;
  for (int round = 0; round < shape.rounds; ++round) {
    fresh();
    const Took e = runEngine(work, shape);
    const std::string engineResults = zentu::bench::contents(work, kResults), enginePunches = zentu::bench::contents(work, kPunches);
    fresh();
    const Took d = zentu::bench::replay(work, statements);
    zentu::bench::expectSameContents("XJ_RESULT", engineResults, zentu::bench::contents(work, kResults));
    zentu::bench::expectSameContents("MJ_RECORD_SKSJ", enginePunches, zentu::bench::contents(work, kPunches));
    engineWall.push_back(e.wall);
    engineCpu.push_back(e.cpu);
    directWall.push_back(d.wall);
    directCpu.push_back(d.cpu);
  }
  fs::remove_all(dir);

  const double ew = median(engineWall), ec = median(engineCpu), dw = median(directWall), dc = median(directCpu);
  std::printf("checkpoints scored per run: %d, statements per run: %zu (median of %d rounds); XJ_RESULT and "
              "MJ_RECORD_SKSJ the same after both\n",
              checkpoints,
              statements.size(), shape.rounds);
  std::printf("engine:                 wall %.3f s = %.0f checkpoints/s, cpu %.3f s = %.0f checkpoints/s\n", ew,
              checkpoints / ew, ec, checkpoints / ec);
  std::printf("same statements direct: wall %.3f s = %.0f checkpoints/s, cpu %.3f s = %.0f checkpoints/s\n", dw,
              checkpoints / dw, dc, checkpoints / dc);
  std::printf("engine / direct: wall %.2f, cpu %.2f\n", ew / dw, ec / dc);
  return 0;
}
