// The providers behind openConnection, one file each; connection.cpp picks one
// by the connection string's provider.
#pragma once
#include <memory>
#include <string_view>

#include "platform/dataaccess/connection.h"
#include "platform/dataaccess/connection_string.h"

namespace zentu::dataaccess {

std::unique_ptr<Connection> openSqliteConnection(const ConnectionTarget& target, int timeoutSeconds);

// Throws Error (kProviderNotFound) in a build without libpq.
std::unique_ptr<Connection> openPostgresConnection(const ConnectionTarget& target, int timeoutSeconds);
void runPostgresScript(const ConnectionTarget& target, std::string_view script);

}  // namespace zentu::dataaccess
