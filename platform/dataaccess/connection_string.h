// Connection strings: "key=value;" pairs, keys without regard to case, values
// trimmed, a value may be double-quoted to hold ';'.
#pragma once
#include <string>
#include <string_view>

namespace zentu::dataaccess {

enum class Provider { SQLite, Unknown };

struct ConnectionTarget {
  Provider provider = Provider::SQLite;
  std::string providerName;  // as written; empty when not given
  std::string dataSource;    // file path, backslashes read as '/'
  bool readOnly = false;     // Mode=Read
  int busyTimeoutSeconds = 0;   // Busy Timeout: how long a statement waits for a lock; 0 the default
  int runLockLeaseSeconds = 0;  // Run Lock Lease: how long a dead holder's run lock stands; 0 the default
};

// Provider=SQLite (or none) is the embedded engine; the Jet and ACE provider
// names open the same kind of file named by Data Source. Any other provider
// name gives Provider::Unknown.
ConnectionTarget parseConnectionString(std::string_view text);

}  // namespace zentu::dataaccess
