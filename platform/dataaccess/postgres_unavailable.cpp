// Builds without libpq: the PostgreSQL provider is named but not there.
#include "platform/dataaccess/error.h"
#include "platform/dataaccess/providers.h"

namespace zentu::dataaccess {
namespace {

[[noreturn]] void unavailable() {
  throw Error(codes::kProviderNotFound, "zentu.dataaccess.Connection",
              "Provider cannot be found: this build has no PostgreSQL client library (libpq).");
}

}  // namespace

std::unique_ptr<Connection> openPostgresConnection(const ConnectionTarget&, int) { unavailable(); }
void runPostgresScript(const ConnectionTarget&, std::string_view) { unavailable(); }

}  // namespace zentu::dataaccess
