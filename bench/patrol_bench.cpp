// Patrol evaluation speed on a generated month of patrols: checkpoints scored
// per second through the engine, and how that compares with executing the very
// statements the engine issued directly on the same SQLite engine.
//
//   patrol_bench [users] [days] [checkpoints-per-line] [rounds]
//
// The engine's statements are captured once (an SQLite trace installed on every
// connection the process opens), then each round runs the engine and the
// replay on fresh copies of the same database, side by side.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "db/schema.h"
#include "patrol/evaluation.h"
#include "platform/common/strprintf.h"
#include "platform/dataaccess/sqlite_functions.h"

using zentu::strprintf;
namespace fs = std::filesystem;

namespace {

struct Shape {
  int users = 200;
  int days = 30;
  int checkpointsPerLine = 5;
  int rounds = 3;
  int lines = 40;
};

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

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

// Statement capture: every connection opened while recording reports the SQL
// of each statement it starts.
std::vector<std::string>* recording = nullptr;

int traceStatement(unsigned, void*, void* statement, void*) {
  if (recording == nullptr) return 0;
  char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
  if (sql != nullptr) recording->emplace_back(sql);
  sqlite3_free(sql);
  return 0;
}

int installTrace(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
  return SQLITE_OK;
}

// Wall time and this process's CPU time of one measured stretch. The CPU
// figure stays meaningful on a machine busy with other work.
struct Took {
  double wall = 0, cpu = 0;
};

class Stopwatch {
 public:
  Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(cpuNow()) {}
  Took took() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(), cpuNow() - cpu_};
  }

 private:
  static double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
  }
  std::chrono::steady_clock::time_point wall_;
  double cpu_;
};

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

// Executes the captured statements on a plain connection with the dialect's
// functions, reading every column of every row as the engine's result sets do.
Took replay(const std::string& path, const std::vector<std::string>& statements) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  check(zentu::dataaccess::registerJetFunctions(db), db, "functions");
  const Stopwatch watch;
  for (const std::string& sql : statements) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, sql.c_str());
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) sqlite3_column_text(st, c);
    check(rc, db, sql.c_str());
    sqlite3_finalize(st);
  }
  const Took took = watch.took();
  sqlite3_close(db);
  return took;
}

int scalar(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
  const int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return value;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  Shape shape;
  if (argc > 1) shape.users = std::max(1, atoi(argv[1]));
  if (argc > 2) shape.days = std::clamp(atoi(argv[2]), 1, 31);
  if (argc > 3) shape.checkpointsPerLine = std::max(1, atoi(argv[3]));
  if (argc > 4) shape.rounds = std::max(1, atoi(argv[4]));

  // ZENTU_BENCH_DIR picks the folder; memory-backed by default so that the
  // figures measure the engine rather than the disk's syncs.
  const char* folder = getenv("ZENTU_BENCH_DIR");
  std::string pattern = std::string(folder ? folder : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                        "/zentu-patrol-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern.data());
  const std::string base = dir + "/base.db", work = dir + "/work.db";
  generate(base, shape);
  auto fresh = [&] { fs::copy_file(base, work, fs::copy_options::overwrite_existing); };

  std::vector<std::string> statements;
  fresh();
  recording = &statements;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(installTrace));
  runEngine(work, shape);
  sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(installTrace));
  recording = nullptr;
  const int checkpoints = scalar(work, "select count(*) from XJ_RESULT");

  std::vector<double> engineWall, engineCpu, directWall, directCpu;
  for (int round = 0; round < shape.rounds; ++round) {
    fresh();
    const Took e = runEngine(work, shape);
    fresh();
    const Took d = replay(work, statements);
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
