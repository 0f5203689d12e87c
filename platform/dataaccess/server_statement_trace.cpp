#include "platform/dataaccess/server_statement_trace.h"

#include <atomic>
#include <mutex>

namespace zentu::dataaccess {
namespace {

std::mutex traceMutex;
ServerStatementTrace installed;
// Read on every statement; the mutex only when a trace is installed.
std::atomic<bool> tracing{false};

}  // namespace

void setServerStatementTrace(ServerStatementTrace trace) {
  std::lock_guard<std::mutex> lock(traceMutex);
  installed = std::move(trace);
  tracing = static_cast<bool>(installed);
}

bool serverStatementTraced() { return tracing.load(std::memory_order_relaxed); }

void traceServerStatement(const ServerStatement& statement) {
  std::lock_guard<std::mutex> lock(traceMutex);
  if (installed) installed(statement);
}

}  // namespace zentu::dataaccess
