// What the SQLite-backed benchmarks share: capturing the statements an engine
// issues, replaying them on a plain connection, and timing both side by side.
#pragma once
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/dataaccess/server_statement_trace.h"

namespace zentu::bench {

// Ends the benchmark with SQLite's message when rc is an error.
void check(int rc, sqlite3* db, const char* what);

// Wall time and this process's CPU time of one measured stretch. The CPU
// figure stays meaningful on a machine busy with other work.
struct Took {
  double wall = 0, cpu = 0;
};

class Stopwatch {
 public:
  Stopwatch();
  Took took() const;

 private:
  std::chrono::steady_clock::time_point wall_;
  double cpu_;
};

// While it lives, every connection the process opens reports the SQL of each
// statement it starts into `statements`. One recording at a time.
class StatementRecording {
 public:
  explicit StatementRecording(std::vector<std::string>& statements);
  ~StatementRecording();
  StatementRecording(const StatementRecording&) = delete;
  StatementRecording& operator=(const StatementRecording&) = delete;
};

// Executes the captured statements on a plain connection with the dialect's
// functions, reading every column of every row as the engine's result sets do.
Took replay(const std::string& path, const std::vector<std::string>& statements);

// The same for statements a PostgreSQL connection sent (captured with
// setServerStatementTrace), on one libpq connection to `connectionUri`: each
// waited for in turn, or, `pipelined`, all sent before their answers are read.
// Built where the PostgreSQL provider is.
Took replayOnServer(const std::string& connectionUri, const std::vector<dataaccess::ServerStatement>& statements,
                    bool pipelined);

// First column of the first row as an integer; -1 when there is no row.
int scalar(const std::string& path, const char* sql);

// Every row the query returns, one line each, its columns as text separated by
// tabs (NULL written as \N): what two runs are compared by.
std::string contents(const std::string& path, const char* sql);

// Ends the benchmark, naming the first differing line, when the engine's run
// and the replay of its statements left different contents.
void expectSameContents(const char* what, const std::string& engine, const std::string& direct);

double median(std::vector<double> values);

// A new folder for the benchmark's databases, named after it: under
// ZENTU_BENCH_DIR when set, else memory-backed (/dev/shm) when writable so that
// the figures measure the engine rather than the disk's syncs, else /tmp.
std::string makeScratchFolder(const std::string& benchName);

}  // namespace zentu::bench
