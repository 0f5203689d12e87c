#include "platform/dataaccess/connection.h"

#include "platform/dataaccess/error.h"
#include "platform/dataaccess/providers.h"

namespace zentu::dataaccess {
namespace {

[[noreturn]] void unknownProvider(const ConnectionTarget& target) {
  throw Error(codes::kProviderNotFound, "zentu.dataaccess.Connection",
              "Provider cannot be found: '" + target.providerName + "'.");
}

}  // namespace

std::unique_ptr<Connection> openConnection(std::string_view connectionString, int timeoutSeconds) {
  ConnectionTarget target = parseConnectionString(connectionString);
  switch (target.provider) {
    case Provider::SQLite: return openSqliteConnection(target, timeoutSeconds);
    case Provider::PostgreSQL: return openPostgresConnection(target, timeoutSeconds);
    default: unknownProvider(target);
  }
}

void runServerScript(std::string_view connectionString, std::string_view script) {
  ConnectionTarget target = parseConnectionString(connectionString);
  if (target.provider != Provider::PostgreSQL)
    throw Error(codes::kInvalidArgument, "zentu.dataaccess.Connection",
                "A server script needs a PostgreSQL connection string.");
  runPostgresScript(target, script);
}

}  // namespace zentu::dataaccess
