// Connection strings: "key=value;" pairs, keys without regard to case, values
// trimmed, a value may be double-quoted to hold ';'. A text that starts with
// postgresql:// or postgres:// is a libpq URI and names the PostgreSQL provider.
#pragma once
#include <string>
#include <string_view>

namespace zentu::dataaccess {

enum class Provider { SQLite, PostgreSQL, Unknown };

struct ConnectionTarget {
  Provider provider = Provider::SQLite;
  std::string providerName;  // as written; empty when not given
  std::string dataSource;    // SQLite: file path, backslashes read as '/'
  bool readOnly = false;     // Mode=Read
  int busyTimeoutSeconds = 0;   // Busy Timeout: how long a statement waits for a lock; 0 the default
  int runLockLeaseSeconds = 0;  // Run Lock Lease: how long a dead holder's run lock stands; 0 the default
  // PostgreSQL: either a URI as given, or the server's parts (empty: libpq's default).
  std::string uri;
  std::string host, port, database, user, password;
  std::string connectTimeout;  // seconds, "Connect Timeout" / "Timeout"
};

// Provider=SQLite (or none) is the embedded engine; the Jet and ACE provider
// names open the same kind of file named by Data Source. Provider=PostgreSQL
// (also "Npgsql", "PostgreSQL OLE DB Provider" spellings starting with
// "postgres" or "pgsql") reads Host (or Server, or Data Source), Port, Database
// (or Initial Catalog), User ID (or User, UID, Username) and Password (or PWD).
// Any other provider name gives Provider::Unknown.
ConnectionTarget parseConnectionString(std::string_view text);

// The target as one line for messages: the file, or user@host:port/database
// for a server (never the password).
std::string describeTarget(const ConnectionTarget& target);

// The connection string with the value of any password key replaced by "***",
// and a URI's password likewise, for texts that may be logged.
std::string withoutPassword(std::string_view connectionString);

}  // namespace zentu::dataaccess
