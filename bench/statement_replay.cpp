#include "bench/statement_replay.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/dataaccess/sqlite_functions.h"

namespace zentu::bench {

namespace {

double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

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

}  // namespace

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

Stopwatch::Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(cpuNow()) {}

Took Stopwatch::took() const {
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(), cpuNow() - cpu_};
}

StatementRecording::StatementRecording(std::vector<std::string>& statements) {
  recording = &statements;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(installTrace));
}

StatementRecording::~StatementRecording() {
  sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(installTrace));
  recording = nullptr;
}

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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string makeScratchFolder(const std::string& benchName) {
  const char* folder = getenv("ZENTU_BENCH_DIR");
  std::string pattern = std::string(folder ? folder : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                        "/zentu-" + benchName + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(pattern.c_str());
    std::exit(1);
  }
  return pattern;
}

}  // namespace zentu::bench
