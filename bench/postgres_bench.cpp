// Attendance and patrol runs on PostgreSQL: how long a fixed-hours attendance
// run and a patrol run take on a server against the very statements they sent,
// executed through libpq alone (one after the other, and pipelined: the floor
// with no round trip waited for), and against the same runs on SQLite.
//
//   tools/db/throwaway-postgres run build/bin/postgres_bench [EMPLOYEES [PATROL-USERS [DAYS [ROUNDS]]]]
//
// The server is the one ZENTU_TEST_POSTGRES names (the throwaway cluster sets
// it); each run gets a schema of its own, filled with the same generated month
// (bench/month_data.h) as the SQLite file it is compared with.
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "attendance/attendance_run.h"
#include "attendance/run_state.h"
#include "bench/month_data.h"
#include "bench/statement_replay.h"
#include "db/schema.h"
#include "patrol/evaluation.h"
#include "platform/common/strprintf.h"
#include "platform/dataaccess/connection.h"
#include "platform/dataaccess/server_statement_trace.h"
#include "tools/common/command_line.h"

using zentu::strprintf;
using zentu::bench::median;
using zentu::bench::Stopwatch;
using zentu::bench::Took;
namespace fs = std::filesystem;

namespace {

// Sizes of both generated months and the number of measured rounds; patrol lines and checkpoints
// per line stay fixed at 40 and 5.
struct Shape {
  int employees = 50;
  int patrolUsers = 10;
  int days = 14;
  int rounds = 3;
};

enum class Run { Attendance, Patrol };

void generate(const zentu::bench::ExecuteSql& exec, Run run, const Shape& shape) {
  if (run == Run::Attendance)
    zentu::bench::generateAttendanceMonth(exec, {shape.employees, shape.days});
  else
    zentu::bench::generatePatrolMonth(exec, {shape.patrolUsers, shape.days, 5, 40});
}

// A database to run on: a SQLite file or a schema on the server, filled anew.
class Database {
 public:
  virtual ~Database() = default;
  // Each call hands out a database newly filled with that run's month; the string from the
  // previous call should no longer be used.
  virtual std::string fresh(Run run, const Shape& shape) = 0;  // returns the connection string
};

class SqliteFile : public Database {
 public:
  explicit SqliteFile(std::string folder) : folder_(std::move(folder)) {}
  // The base file for each run kind is generated on first use only and copied over work.db for
  // every fill, so both kinds share work.db and each round starts from the untouched month.
  std::string fresh(Run run, const Shape& shape) override {
    const std::string base = folder_ + (run == Run::Attendance ? "/attendance.db" : "/patrol.db");
    const std::string work = folder_ + "/work.db";
    if (!fs::exists(base)) {
      zentu::db::createSchema(base);
      sqlite3* db = nullptr;
      zentu::bench::check(sqlite3_open(base.c_str(), &db), db, "open");
      auto exec = [&](const std::string& sql) {
        zentu::bench::check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str());
      };
      // One transaction around the whole fill, so SQLite does not commit each insert on its own.
      exec("begin");
      generate(exec, run, shape);
      exec("commit");
      sqlite3_close(db);
    }
    fs::copy_file(base, work, fs::copy_options::overwrite_existing);
    return "Provider=SQLite;Data Source=" + work;
  }

 private:
  std::string folder_;
};

// A new schema per fill (the month generated again: a server has no file to
// copy), dropped when the next one is made and at the end.
class ServerSchema : public Database {
 public:
  explicit ServerSchema(std::string server) : server_(std::move(server)) {}
  ~ServerSchema() override { drop(); }
  std::string fresh(Run run, const Shape& shape) override {
    drop();
    // The process id and a counter keep schemas apart between concurrent benches and successive
    // fills, e.g. pid 4242's third fill is zentu_bench_4242_3.
    schema_ = strprintf("zentu_bench_%d_%d", static_cast<int>(getpid()), ++count_);
    zentu::dataaccess::openConnection(server_)->execute("create schema " + schema_);
    // Sets search_path through the libpq options parameter, with '=' percent-encoded, so every
    // connection opened from this string finds unqualified tables in the new schema; '&' is used
    // when the server string already has a query part.
    const std::string uri =
        server_ + (server_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
    zentu::db::createSchema(uri);
    auto connection = zentu::dataaccess::openConnection(uri);
    connection->beginTransaction();
    generate([&](const std::string& sql) { connection->execute(sql); }, run, shape);
    connection->commitTransaction();
    return uri;
  }

 private:
  void drop() {
    // Nothing to drop before the first fill; clearing the name afterwards keeps the destructor
    // from dropping the same schema twice.
    if (schema_.empty()) return;
    zentu::dataaccess::openConnection(server_)->execute("drop schema " + schema_ + " cascade");
    schema_.clear();
  }
  std::string server_, schema_;
  int count_ = 0;
};

// The stopwatch covers the whole engine call, connection opening included; a run that does not
// finish ends the process, so no median ever includes a failed run.
Took runEngine(Run run, const std::string& connectionString, const Shape& shape) {
  // The last day of the run, e.g. with DAYS 14 the run ends on the fourteenth.
  const std::string last = strprintf("2024-03-%02d", shape.days);
  const Stopwatch watch;
  bool done = false;
  if (run == Run::Attendance) {
    using zentu::attendance::RunKind;
    const auto p = zentu::attendance::makeRunParameters("", "", 0, "2024-03-01", last, 1, connectionString);
    done = zentu::attendance::runAttendance(RunKind::FixedHours, p,
                                            zentu::attendance::defaultLanguageStrings(RunKind::FixedHours)) ==
           zentu::attendance::state::kDone;
  } else {
    zentu::patrol::RunParameters p;
    p.startDate = "2024-03-01";
    p.endDate = last;
    p.connectionString = connectionString;
    std::atomic<int32_t> state{0};
    done = zentu::patrol::evaluatePatrol(p, state) == zentu::patrol::RunOutcome::Completed;
  }
  const Took took = watch.took();
  if (!done) {
    std::fprintf(stderr, "the %s run did not complete on %s\n", run == Run::Attendance ? "attendance" : "patrol",
                 connectionString.c_str());
    std::exit(1);
  }
  return took;
}

long count(const std::string& connectionString, const char* sql) {
  auto rows = zentu::dataaccess::openConnection(connectionString)->query(sql);
  // Returns the first column of the first row, or -1 when the query returns no row.
  return rows->rowCount() ? static_cast<long>(rows->field(0).integer) : -1;
}

void measure(Run run, const Shape& shape, SqliteFile& sqlite, ServerSchema& server) {
  const char* name = run == Run::Attendance ? "fixed-hours attendance run" : "patrol run";
  const char* unit = run == Run::Attendance ? "employee-days" : "checkpoints";
  const char* resultCount = run == Run::Attendance ? "select count(*) from kaoq_result" : "select count(*) from XJ_RESULT";

  std::vector<zentu::dataaccess::ServerStatement> statements;
  // The fill happens before the trace is installed, so its generated inserts are not captured; the
  // trace is cleared right after the run so later fills and replays do not append to the list.
  std::string where = server.fresh(run, shape);
  zentu::dataaccess::setServerStatementTrace(
      [&](const zentu::dataaccess::ServerStatement& s) { statements.push_back(s); });
  runEngine(run, where, shape);
  zentu::dataaccess::setServerStatementTrace({});
  // The row count of this captured run is the unit for the reported rates and the reference for
  // the SQLite check.
  const long results = count(where, resultCount);

  std::vector<double> engine, direct, pipelined, local;
  for (int round = 0; round < shape.rounds; ++round) {
    // Each server.fresh argument is evaluated before the timed call begins, so filling the schema
    // is never part of a measured time.
    engine.push_back(runEngine(run, server.fresh(run, shape), shape).wall);
    direct.push_back(zentu::bench::replayOnServer(server.fresh(run, shape), statements, false).wall);
    pipelined.push_back(zentu::bench::replayOnServer(server.fresh(run, shape), statements, true).wall);
    const std::string file = sqlite.fresh(run, shape);
    local.push_back(runEngine(run, file, shape).wall);
    // Only the first round compares the SQLite row count with the server's; a mismatch ends the
    // benchmark.
    if (round == 0 && count(file, resultCount) != results) {
      std::fprintf(stderr, "the %s wrote %ld rows on SQLite, %ld on PostgreSQL\n", name, count(file, resultCount),
                   results);
      std::exit(1);
    }
  }
  const double e = median(engine), d = median(direct), p = median(pipelined), s = median(local);
  std::printf("%s: %ld %s, %zu statements to the server (median of %d rounds, wall time)\n", name, results, unit,
              statements.size(), shape.rounds);
  // Rate in units per second, e.g. 700 employee-days in 0.35 s gives 2000/s.
  std::printf("  engine on PostgreSQL:                  %.3f s = %.0f %s/s\n", e, results / e, unit);
  std::printf("  same statements through libpq:         %.3f s\n", d);
  std::printf("  same statements through libpq, pipelined: %.3f s\n", p);
  std::printf("  engine on SQLite:                      %.3f s\n", s);
  // A ratio above 1 means the engine on PostgreSQL took longer than the side it is compared with.
  std::printf("  PostgreSQL engine / libpq %.2f, / libpq pipelined %.2f, / SQLite engine %.2f\n", e / d, e / p, e / s);
}

}  // namespace

int main(int argc, char** argv) {
  // Line-buffered so progress appears line by line, also when redirected to a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Shape shape;
  const zentu::cli::Program program{
      "postgres_bench",
      "Usage: postgres_bench [EMPLOYEES [PATROL-USERS [DAYS [ROUNDS]]]]\n"
      "A fixed-hours attendance run and a patrol run on the PostgreSQL server that\n"
      "ZENTU_TEST_POSTGRES names, each against the same statements sent through libpq\n"
      "(in turn and pipelined) and against the same run on SQLite. Start it under\n"
      "tools/db/throwaway-postgres run. DAYS 1 to 31; ROUNDS measured, the median taken.\n"};
  zentu::cli::answerHelpAndVersion(program, argc, argv);
  zentu::cli::expectAtMost(program, argc, argv, 4);
  shape.employees = int(zentu::cli::positionalNumber(program, argc, argv, 1, "EMPLOYEES", 1, 100000, shape.employees));
  shape.patrolUsers =
      int(zentu::cli::positionalNumber(program, argc, argv, 2, "PATROL-USERS", 1, 100000, shape.patrolUsers));
  shape.days = int(zentu::cli::positionalNumber(program, argc, argv, 3, "DAYS", 1, 31, shape.days));
  shape.rounds = int(zentu::cli::positionalNumber(program, argc, argv, 4, "ROUNDS", 1, 1000, shape.rounds));

  const char* server = std::getenv("ZENTU_TEST_POSTGRES");
  // A missing or empty server setting exits with 2, apart from the 1 used for failed runs.
  if (server == nullptr || *server == '\0') {
    std::fprintf(stderr, "postgres_bench: no PostgreSQL server; run it as tools/db/throwaway-postgres run %s\n",
                 argv[0]);
    return 2;
  }
  const std::string folder = zentu::bench::makeScratchFolder("postgres-bench");
  {
    // The scope ends before the folder is removed, so the last server schema is dropped and the
    // SQLite files are no longer in use when it goes.
    SqliteFile sqlite(folder);
    ServerSchema onServer(server);
    measure(Run::Attendance, shape, sqlite, onServer);
    // The patrol run reuses the same schema counter, so its schemas never take the attendance
    // run's names.
    measure(Run::Patrol, shape, sqlite, onServer);
  }
  fs::remove_all(folder);
  return 0;
}
