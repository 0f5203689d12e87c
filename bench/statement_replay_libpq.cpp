// The libpq side of statement_replay.h: a run's statements, as its PostgreSQL
// connections sent them, executed again on one bare libpq connection.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

#include "bench/statement_replay.h"

namespace zentu::bench {
namespace {

[[noreturn]] void fail(PGconn* conn, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), PQerrorMessage(conn));
  std::exit(1);
}

// Reads every value of a result as the provider's result sets do, and ends
// the benchmark on a failed statement.
void consume(PGconn* conn, PGresult* result, const std::string& sql) {
  const ExecStatusType status = PQresultStatus(result);
  if (status == PGRES_FATAL_ERROR) fail(conn, sql);
  for (int row = 0, rows = PQntuples(result); row < rows; ++row)
    for (int c = 0, n = PQnfields(result); c < n; ++c) PQgetvalue(result, row, c);
  PQclear(result);
}

// A text of several statements cannot go through a pipeline.
bool severalStatements(const dataaccess::ServerStatement& s) {
  if (s.parameterised) return false;
  const size_t semicolon = s.sql.find(';');
  return semicolon != std::string::npos && s.sql.find_first_not_of(" \t\r\n;", semicolon) != std::string::npos;
}

void sendAlone(PGconn* conn, const dataaccess::ServerStatement& s, std::vector<const char*>& values) {
  if (!s.parameterised) {
    if (!PQsendQuery(conn, s.sql.c_str())) fail(conn, s.sql);
    return;
  }
  values.clear();
  for (const auto& p : s.parameters) values.push_back(p ? p->c_str() : nullptr);
  if (!PQsendQueryParams(conn, s.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                         nullptr, 0))
    fail(conn, s.sql);
}

}  // namespace

Took replayOnServer(const std::string& connectionUri, const std::vector<dataaccess::ServerStatement>& statements,
                    bool pipelined) {
  PGconn* conn = PQconnectdb(connectionUri.c_str());
  if (PQstatus(conn) != CONNECTION_OK) fail(conn, "connect");
  std::vector<const char*> values;
  const Stopwatch watch;
  if (!pipelined) {
    for (const auto& s : statements) {
      sendAlone(conn, s, values);
      while (PGresult* r = PQgetResult(conn)) consume(conn, r, s.sql);
    }
  } else {
    // Statements go out without waiting for answers; the answers are read
    // after a sync, and before any text of several statements, which is sent
    // outside the pipeline.
    size_t pending = 0;
    auto drain = [&](size_t from, size_t to) {
      if (!PQpipelineSync(conn)) fail(conn, "sync");
      for (size_t i = from; i < to; ++i) {
        while (PGresult* r = PQgetResult(conn)) consume(conn, r, statements[i].sql);
      }
      PGresult* sync = PQgetResult(conn);
      if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC) fail(conn, "pipeline sync");
      PQclear(sync);
    };
    if (!PQenterPipelineMode(conn)) fail(conn, "pipeline");
    for (size_t i = 0; i < statements.size(); ++i) {
      const auto& s = statements[i];
      if (severalStatements(s)) {
        drain(pending, i);
        if (!PQexitPipelineMode(conn)) fail(conn, "leave pipeline");
        sendAlone(conn, s, values);
        while (PGresult* r = PQgetResult(conn)) consume(conn, r, s.sql);
        if (!PQenterPipelineMode(conn)) fail(conn, "pipeline");
        pending = i + 1;
        continue;
      }
      // Always the extended protocol: a pipeline takes nothing else.
      dataaccess::ServerStatement one = s;
      one.parameterised = true;
      sendAlone(conn, one, values);
    }
    drain(pending, statements.size());
    PQexitPipelineMode(conn);
  }
  const Took took = watch.took();
  PQfinish(conn);
  return took;
}

}  // namespace zentu::bench
