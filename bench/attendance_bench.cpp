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
// every statement of a run commits on its own, and disk syncs would otherwise
// measure the disk.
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

std::string hhmm(int minutes) { return strprintf("%02d:%02d", minutes / 60, minutes % 60); }

// Employees in five departments, each punching in and out around 08:00 and
// 17:00 on most days (some late, some early, some missing, some overtime), one
// holiday, a little leave, and a schedule of three shifts for the shift run.
void generate(const std::string& path, const Shape& shape) {
  zentu::db::createSchema(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  auto exec = [&](const std::string& sql) { check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str()); };
  exec("begin");
  exec("insert into kaoq_zcb(ltime,ltime1,ktime1,etime,etime1,ktime2,atime,num,mbegintime,mendtime,abegintime,"
       "aendtime,begintime,endtime) values(5,30,0.5,5,30,0.5,30,4,'08:00','12:00','13:00','17:00','08:00','17:00')");
  exec("insert into kaoq_dbsz(ltime,etime,xtime,atime,maxtime) values(5,5,30,30,240)");
  exec("insert into KAOQ_DBBC(bcbh,flag0,tb1,te1,skcs) values(1,0,'08:00','17:00',2)");
  exec("insert into KAOQ_DBBC(bcbh,flag0,tb1,te1,tb2,te2,flag2,skcs) values(2,0,'08:00','12:00','13:00','17:00',0,4)");
  exec("insert into KAOQ_DBBC(bcbh,flag0,tb1,te1,skcs) values(3,1,'18:00','22:00',2)");
  exec("insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values(1,'2024-03-08 00:00:00','holiday')");

  std::mt19937 random(20240301);
  auto around = [&](int minute, int spread) { return minute + std::uniform_int_distribution<int>(-spread, spread)(random); };
  int punches = 0;
  for (int e = 1; e <= shape.employees; ++e) {
    exec(strprintf("insert into SYS_EMPLOYEE(id,kh,bh,xm,bmid) values(%d,'%d','E%d','n%d',%d)", e, 10000 + e, e, e,
                   1 + e % 5));
    for (int day = 1; day <= shape.days; ++day) {
      const std::string date = strprintf("2024-03-%02d 00:00:00", day);
      exec(strprintf("insert into KAOQ_DBPB(bcbh,gzbhid,ftime) values(%d,%d,'%s')", 1 + (e + day) % 3, e, date.c_str()));
      if (random() % 40 == 0)
        exec(strprintf("insert into KAOQ_QJCC(gzbhid,date8,lb,time8,end_time8) values(%d,'%s','leave','07:00','12:30')",
                       e, date.c_str()));
      std::vector<int> times;
      if (random() % 12 != 0) times.push_back(around(7 * 60 + 55, 20));
      if (random() % 3 == 0) times.push_back(around(12 * 60 + 5, 10)), times.push_back(around(12 * 60 + 55, 10));
      if (random() % 12 != 0) times.push_back(around(17 * 60 + 5, 30));
      if (random() % 5 == 0) times.push_back(around(19 * 60, 30)), times.push_back(around(21 * 60, 30));
      for (int t : times) {
        exec(strprintf("insert into KAOQ_SKSJ(gzkh,date8,time8,type,coding,picfile) values('%d','%s','%s',1,7,'')",
                       10000 + e, date.c_str(), hhmm(t).c_str()));
        ++punches;
      }
    }
  }
  exec("commit");
  sqlite3_close(db);
  std::printf("generated: %d employees, %d days, %d punches\n", shape.employees, shape.days, punches);
}

double runEngine(const std::string& path, const Shape& shape, RunKind kind) {
  const zentu::attendance::RunParameters p = zentu::attendance::makeRunParameters(
      "", "", 0, "2024-03-01", strprintf("2024-03-%02d", shape.days),
      kind == RunKind::FixedHours ? std::optional<int>(1) : std::nullopt, "Provider=SQLite;Data Source=" + path);
  const zentu::bench::Stopwatch watch;
  const int16_t state = zentu::attendance::runAttendance(kind, p, zentu::attendance::defaultLanguageStrings(kind));
  const double took = watch.took().wall;
  if (state != zentu::attendance::state::kDone) {
    std::fprintf(stderr, "the run ended with state %d\n", state);
    std::exit(1);
  }
  return took;
}

struct Measured {
  double engineSeconds = 0;
  double employeeDaysPerSecond = 0;
  double ratio = 0;
};

Measured measure(const std::string& dir, const Shape& shape) {
  const std::string base = dir + "/base.db", work = dir + "/work.db";
  fs::remove(base);
  generate(base, shape);
  auto fresh = [&] { fs::copy_file(base, work, fs::copy_options::overwrite_existing); };

  Measured fixedHours;
  for (RunKind kind : {RunKind::FixedHours, RunKind::Shift}) {
    const char* name = kind == RunKind::FixedHours ? "fixed-hours" : "shift";
    std::vector<std::string> statements;
    fresh();
    {
      const zentu::bench::StatementRecording recording(statements);
      runEngine(work, shape, kind);
    }
    const int employeeDays = zentu::bench::scalar(work, "select count(*) from kaoq_result");

    std::vector<double> engine, direct;
    for (int round = 0; round < shape.rounds; ++round) {
      fresh();
      engine.push_back(runEngine(work, shape, kind));
      fresh();
      direct.push_back(zentu::bench::replay(work, statements).wall);
    }
    const double e = zentu::bench::median(engine), d = zentu::bench::median(direct);
    std::printf("  %s run: %d employee-days, %zu statements\n", name, employeeDays, statements.size());
    std::printf("    engine: %.3f s, %.0f employee-days/s\n", e, employeeDays / e);
    std::printf("    same statements directly on SQLite: %.3f s, %.0f employee-days/s\n", d, employeeDays / d);
    std::printf("    engine / direct time ratio: %.2f (median of %d rounds)\n", e / d, shape.rounds);
    if (kind == RunKind::FixedHours) fixedHours = {e, employeeDays / e, e / d};
  }
  return fixedHours;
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
  const Measured one = measure(dir, shape);
  Shape twice = shape;
  twice.employees *= 2;
  std::printf("size 2: %d employees\n", twice.employees);
  const Measured two = measure(dir, twice);
  fs::remove_all(dir);

  std::printf("fixed-hours run time, twice the employees / once: %.2f (1.00 per employee-day would be 2.00)\n",
              two.engineSeconds / one.engineSeconds);
  return 0;
}
