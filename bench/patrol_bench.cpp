// Patrol evaluation speed on a generated month of patrols: checkpoints scored
// per second through the engine, and how that compares with executing the very
// statements the engine issued directly on the same SQLite engine.
//
//   patrol_bench [users] [days] [checkpoints-per-line] [rounds]
//
// The engine's statements are captured once (an SQLite trace installed on every
// connection the process opens), then each round runs the engine and the
// replay on fresh copies of the same database, side by side. ZENTU_BENCH_DIR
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

// Patrol users, each walking one line every day of March 2024; two lines in
// three are timed, the rest period lines. Most expected visits have a punch
// somewhere around them, some none, some two.
void generate(const std::string& path, const Shape& shape) {
  zentu::db::createSchema(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db, "begin");
  auto exec = [&](const std::string& sql) { check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str()); };

  std::mt19937 random(20240301);
  exec("insert into XJ_CONFIG(OnTime,LostTime) values(5,30)");
  int checkpointId = 1;
  for (int line = 1; line <= shape.lines; ++line) {
    exec(strprintf("insert into XJ_LINE(id,type) values(%d,%d)", line, line % 3 == 0 ? 1 : 0));
    for (int k = 0; k < shape.checkpointsPerLine; ++k)
      exec(strprintf("insert into XJ_LINELIST(id,lineid,mjjbh,timeout) values(%d,%d,%d,%d)", checkpointId++, line,
                     100 + (line * 7 + k) % 50, 5 + k % 3 * 5));
  }
  int punches = 0;
  for (int user = 1; user <= shape.users; ++user) {
    const int line = 1 + (user - 1) % shape.lines;
    const int beginHour = 6 + user % 14;
    exec(strprintf("insert into SYS_EMPLOYEE(id,kh,xm,bmid) values(%d,'%d','guard %d',%d)", user, 50000 + user, user,
                   1 + user % 5));
    exec(strprintf("insert into XJ_USER(gzbhid) values(%d)", user));
    exec(strprintf("insert into XJ_TASK(gzbhid,lineid,begindate,enddate,begintime,endtime) values(%d,%d,"
                   "'2024-03-01 00:00:00','2024-03-31 00:00:00','1899-12-30 %02d:00:00','1899-12-30 %02d:30:00')",
                   user, line, beginHour, beginHour + 1));
    for (int day = 1; day <= shape.days; ++day) {
      int minute = beginHour * 60;
      for (int k = 0; k < shape.checkpointsPerLine; ++k) {
        minute += 5 + k % 3 * 5;
        const int visits = std::uniform_int_distribution<int>(0, 9)(random) == 0 ? 0 : 1 + (random() % 7 == 0);
        for (int v = 0; v < visits; ++v) {
          const int at = minute + std::uniform_int_distribution<int>(-40, 40)(random);
          const int second = std::uniform_int_distribution<int>(0, 59)(random);
          exec(strprintf("insert into MJ_RECORD_SKSJ(gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,flag,"
                         "xjdeal) values(%d,'%d','2024-03-%02d %02d:%02d:%02d',%d,1,1,1,0,0,0,0)",
                         user, 50000 + user, day, at / 60, at % 60, second, 100 + (line * 7 + k) % 50));
          ++punches;
        }
      }
    }
  }
  check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
  std::printf("generated: %d patrol users, %d lines of %d checkpoints, %d days, %d punches\n", shape.users,
              shape.lines, shape.checkpointsPerLine, shape.days, punches);
}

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
    fresh();
    const Took d = zentu::bench::replay(work, statements);
    engineWall.push_back(e.wall);
    engineCpu.push_back(e.cpu);
    directWall.push_back(d.wall);
    directCpu.push_back(d.cpu);
  }
  fs::remove_all(dir);

  const double ew = median(engineWall), ec = median(engineCpu), dw = median(directWall), dc = median(directCpu);
  std::printf("checkpoints scored per run: %d, statements per run: %zu (median of %d rounds)\n", checkpoints,
              statements.size(), shape.rounds);
  std::printf("engine:                 wall %.3f s = %.0f checkpoints/s, cpu %.3f s = %.0f checkpoints/s\n", ew,
              checkpoints / ew, ec, checkpoints / ec);
  std::printf("same statements direct: wall %.3f s = %.0f checkpoints/s, cpu %.3f s = %.0f checkpoints/s\n", dw,
              checkpoints / dw, dc, checkpoints / dc);
  std::printf("engine / direct: wall %.2f, cpu %.2f\n", ew / dw, ec / dc);
  return 0;
}
