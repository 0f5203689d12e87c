// Where the extraction tool finds its controllers: the controller table of the
// management database at the fixed place beside the program.
#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/oledb2.h"

namespace zentu::tools {

struct ControllerAddresses {
  std::string controllerIp;  // client_ip
  std::string localIp;       // server_ip: this computer as the controller knows it
};

// A failure to reach or read the database; the text names what failed.
class DirectoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ControllerDirectory {
 public:
  virtual ~ControllerDirectory() = default;
  // The codes of all controllers, in table order. Throws DirectoryError.
  virtual std::vector<std::string> codes() = 0;
  // The addresses of one controller; nothing when no row has that code. The
  // code must be all digits (it goes into the SQL unquoted). Throws DirectoryError.
  virtual std::optional<ControllerAddresses> find(const std::string& code) = 0;
};

// "Provider=Microsoft.Jet.Oledb.4.0; Data Source=<dir>qa\data\ENMYXUPH087.mdb";
// programDir ends with its separator.
std::string extractionConnectionString(const std::string& programDir);
// The database file that connection string names, as a path of this system.
std::string extractionDatabasePath(const std::string& programDir);

// True for a non-empty text of decimal digits only.
bool isControllerCode(const std::string& code);

class DatabaseControllerDirectory : public ControllerDirectory {
 public:
  // The fixed database beside the program.
  explicit DatabaseControllerDirectory(const std::string& programDir);
  // Another database: a connection string, or the path of an SQLite file.
  static std::unique_ptr<DatabaseControllerDirectory> forDatabase(const std::string& connectionOrPath);

  std::vector<std::string> codes() override;
  std::optional<ControllerAddresses> find(const std::string& code) override;

 private:
  DatabaseControllerDirectory(std::string connectionString, std::string databasePath);
  void open();

  std::string connectionString_;
  std::string databasePath_;  // checked to exist before opening; empty for a connection string
  oledb2::CADODatabase database_;
};

}  // namespace zentu::tools
