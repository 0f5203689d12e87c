/*
 * Reads controller codes and addresses from the MJ_HARDWARE_MJKZQCS table through the oledb2
 * wrapper. Each public query first calls open() to connect, and readRows then runs one recordset
 * read and closes the connection on every way out, so no connection stays open between calls.
 * Database and platform exceptions become DirectoryError with a message naming what failed. The
 * two constructors differ only in how the connection string and the checked file path are chosen:
 * the fixed Jet file beside the program, or a caller-given connection string or SQLite path.
 */
#include "tools/upload/controller_directory.h"

#include <algorithm>
#include <filesystem>

#include "db/schema.h"
#include "platform/common/strprintf.h"

namespace zentu::tools {

namespace {

constexpr char kListQuery[] = "select * from MJ_HARDWARE_MJKZQCS";

// Falls back to the numeric error code, printed as eight hex digits, when the exception carries no
// message text.
std::string describe(const oledb2::CADOException& e) {
  return e.GetErrorMessage().empty() ? strprintf("error 0x%08X", e.GetError()) : e.GetErrorMessage();
}

// Runs one read on an open connection and closes it again afterwards, whatever happens.
template <typename Read>
auto readRows(oledb2::CADODatabase& database, const std::string& sql, Read read) {
  // Declared before the recordset, so on leaving the scope the recordset is destroyed first and
  // the connection is closed after it, both on a normal return and when Open, the read or Close
  // throws.
  struct CloseAfter {
    oledb2::CADODatabase& db;
    ~CloseAfter() { db.Close(); }
  } closeAfter{database};
  oledb2::CADORecordset rows(&database);
  try {
    rows.Open(sql);
    // The lambda's return type becomes readRows' own return type through auto.
    auto result = read(rows);
    rows.Close();
    return result;
  } catch (const oledb2::CADOException& e) {
    throw DirectoryError(strprintf("查询控制器失败：%s", describe(e).c_str()));
  } catch (const oledb2::PlatformError& e) {
    throw DirectoryError(strprintf("查询控制器失败：%s", e.what()));
  }
}

}  // namespace

std::string extractionConnectionString(const std::string& programDir) {
  // Uses backslashes because the Jet provider takes a Windows path; extractionDatabasePath names
  // the same file with forward slashes for the existence check in open().
  return strprintf("Provider=Microsoft.Jet.Oledb.4.0; Data Source=%sqa\\data\\ENMYXUPH087.mdb", programDir.c_str());
}

std::string extractionDatabasePath(const std::string& programDir) { return programDir + "qa/data/ENMYXUPH087.mdb"; }

// Example: "2000" passes; "", "20a0" and "-1" fail.
bool isControllerCode(const std::string& code) {
  return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

DatabaseControllerDirectory::DatabaseControllerDirectory(const std::string& programDir)
    : DatabaseControllerDirectory(extractionConnectionString(programDir), extractionDatabasePath(programDir)) {}

DatabaseControllerDirectory::DatabaseControllerDirectory(std::string connectionString, std::string databasePath)
    : connectionString_(std::move(connectionString)), databasePath_(std::move(databasePath)) {}

std::unique_ptr<DatabaseControllerDirectory> DatabaseControllerDirectory::forDatabase(
    const std::string& connectionOrPath) {
  // Text holding '=' or "://" is taken as a connection string and gets no file check; any other
  // text is a file path, turned into a connection string by db::connectionStringFor and kept so
  // open() can check that it exists.
  const bool isConnectionString = connectionOrPath.find('=') != std::string::npos ||
                                  connectionOrPath.find("://") != std::string::npos;
  if (isConnectionString)
    return std::unique_ptr<DatabaseControllerDirectory>(new DatabaseControllerDirectory(connectionOrPath, {}));
  return std::unique_ptr<DatabaseControllerDirectory>(
      new DatabaseControllerDirectory(db::connectionStringFor(connectionOrPath), connectionOrPath));
}

void DatabaseControllerDirectory::open() {
  // The error_code overload keeps is_regular_file from throwing, so a path that cannot be examined
  // counts as missing.
  std::error_code ignored;
  if (!databasePath_.empty() && !std::filesystem::is_regular_file(databasePath_, ignored))
    throw DirectoryError(strprintf("找不到数据库文件：%s", databasePath_.c_str()));
  try {
    database_.Open(connectionString_, "", "");
  } catch (const oledb2::CADOException& e) {
    // A connection string may carry a password, so only a file is named.
    if (databasePath_.empty()) throw DirectoryError(strprintf("无法打开数据库：%s", describe(e).c_str()));
    throw DirectoryError(strprintf("无法打开数据库 %s：%s", databasePath_.c_str(), describe(e).c_str()));
  }
}

// Codes are returned in the order the recordset yields them; any sorting is left to the caller.
std::vector<std::string> DatabaseControllerDirectory::codes() {
  open();
  return readRows(database_, kListQuery, [](oledb2::CADORecordset& rows) {
    std::vector<std::string> codes;
    for (; !rows.IsEOF(); rows.MoveNext()) {
      std::string code;
      rows.FieldValue("coding", code);
      codes.push_back(code);
    }
    return codes;
  });
}

std::optional<ControllerAddresses> DatabaseControllerDirectory::find(const std::string& code) {
  // Codes come from our own list, but nothing else may reach the unquoted SQL.
  if (!isControllerCode(code)) throw DirectoryError(strprintf("机器编号无效：%s", code.c_str()));
  open();
  const std::string sql = strprintf("select * from MJ_HARDWARE_MJKZQCS where coding=%s", code.c_str());
  return readRows(database_, sql, [](oledb2::CADORecordset& rows) -> std::optional<ControllerAddresses> {
    // Only the first matching row is read; further rows with the same code are ignored.
    if (rows.IsEOF()) return std::nullopt;
    ControllerAddresses addresses;
    rows.FieldValue("client_ip", addresses.controllerIp);
    rows.FieldValue("server_ip", addresses.localIp);
    return addresses;
  });
}

}  // namespace zentu::tools
