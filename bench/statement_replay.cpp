/*
 * Captures the SQL that SQLite connections run, replays it on a plain connection, and provides the
 * timing, reading and comparing helpers around that. StatementRecording points a process-wide
 * pointer at the caller's vector and registers an auto-extension, so each connection opened while
 * it lives installs a statement trace that appends the expanded SQL of every statement started.
 * replay then opens the database file, registers the dialect's functions and times the statements
 * with a Stopwatch, which pairs steady-clock wall time with process CPU time. contents produces
 * the text that expectSameContents compares, and check ends the process on any SQLite result other
 * than OK, DONE or ROW.
 */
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

// CPU time used by all threads of the process, in seconds: 1 s and 250000000 ns give 1.25.
double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The single destination shared by the constructor, destructor and trace callback; null while no
// recording lives, which is what silences connections that were traced earlier.
std::vector<std::string>* recording = nullptr;

int traceStatement(unsigned, void*, void* statement, void*) {
  if (recording == nullptr) return 0;
  // The expanded form has bound parameter values written in as literals, so replay can run each
  // text without binding anything; SQLite owns the buffer until sqlite3_free, which also accepts
  // null.
  char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
  if (sql != nullptr) recording->emplace_back(sql);
  sqlite3_free(sql);
  return 0;
}

// Runs for each connection opened while the auto-extension is registered; returning SQLITE_OK lets
// the open go ahead.
int installTrace(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
  return SQLITE_OK;
}

}  // namespace

// DONE and ROW pass as well, so sqlite3_step results can go through the same check; what names the
// step in the message.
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

// A second recording would replace the destination of the first, which is why only one may live at
// a time.
StatementRecording::StatementRecording(std::vector<std::string>& statements) {
  recording = &statements;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(installTrace));
}

// Cancelling first stops new connections from installing the trace; clearing the pointer then
// stops connections already traced from appending.
StatementRecording::~StatementRecording() {
  sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(installTrace));
  recording = nullptr;
}

// Opening and registering functions stay outside the timed stretch, and closing happens after
// took. Each statement is prepared, stepped to the end and finalized before the next.
Took replay(const std::string& path, const std::vector<std::string>& statements) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  check(zentu::dataaccess::registerJetFunctions(db), db, "functions");
  const Stopwatch watch;
  for (const std::string& sql : statements) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, sql.c_str());
    int rc;
    // Asking for every column as text makes SQLite do the same conversions the engine's result
    // sets do; the values themselves are not kept.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) sqlite3_column_text(st, c);
    check(rc, db, sql.c_str());
    sqlite3_finalize(st);
  }
  const Took took = watch.took();
  sqlite3_close(db);
  return took;
}

// Only the first row is read; any step result other than a row yields -1.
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

// Rows (1,'a') and (2,NULL) give "1", tab, "a", newline, "2", tab, "\N", newline.
std::string contents(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
  std::string text;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
      if (c) text += '\t';
      const unsigned char* value = sqlite3_column_text(st, c);
      // A NULL column has no text pointer and is written as \N, so it stays distinct from an empty
      // string.
      text += value ? reinterpret_cast<const char*>(value) : "\\N";
    }
    text += '\n';
  }
  check(rc, db, sql);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return text;
}

void expectSameContents(const char* what, const std::string& engine, const std::string& direct) {
  if (engine == direct) return;
  size_t line = 0, at = 0;
  while (at < engine.size() && at < direct.size() && engine[at] == direct[at])
    if (engine[at++] == '\n') ++line;
  auto lineAt = [&](const std::string& text) {
    // Searching back from at - 1 finds the newline before the differing line; when at sits just
    // after a newline, that newline is found and the line starts at at. A missing later newline
    // takes the text to its end.
    const size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
    return text.substr(from, text.find('\n', from) - from);
  };
  std::fprintf(stderr,
               "FAILED: %s differs between the engine's run and the replay of its statements, first at row %zu:\n"
               "  engine: %s\n  replay: %s\n",
               what, line + 1, lineAt(engine).c_str(), lineAt(direct).c_str());
  std::exit(1);
}

// Takes a copy, so the caller's order is kept; for an even count the upper middle wins: {3,1,2,4}
// sorts to {1,2,3,4} and gives 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// mkdtemp creates the folder and rewrites the six X characters in place, so the pattern itself
// becomes the returned path. Failure ends the process; nothing here removes the folder.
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
