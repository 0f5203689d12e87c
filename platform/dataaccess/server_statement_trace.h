// Every statement a database-server connection sends, as it is sent: the
// translated text and, for a parameterised one, its parameter texts. Off unless
// installed; benchmarks install it to replay a run's statements on a bare
// client connection.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentu::dataaccess {

struct ServerStatement {
  std::string sql;
  // True when sent as one statement over the extended protocol (with
  // `parameters`, NULL where nullopt); false for a text of one or more
  // statements sent as it stands.
  bool parameterised = false;
  std::vector<std::optional<std::string>> parameters;
};

using ServerStatementTrace = std::function<void(const ServerStatement&)>;

// Installs `trace` for every connection of the process; an empty one removes it.
void setServerStatementTrace(ServerStatementTrace trace);
bool serverStatementTraced();
void traceServerStatement(const ServerStatement& statement);

}  // namespace zentu::dataaccess
