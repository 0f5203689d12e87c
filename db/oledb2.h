// The database access layer the engines use: one connection, one static result
// set bound to it, and one exception type. SQL is written in the Jet/Access
// dialect; the connection string picks the provider (see platform/dataaccess).
//
// Integer widths follow the engines' conventions: `long` readings and writes are
// 32-bit values (kept in a long), `int` readings are 16-bit values widened to 32
// bits, `short` writes are 16-bit, `unsigned long` is unsigned 32-bit.
// Readings convert the column's value instead of reinterpreting it: a 32-bit
// reading of a real rounds half to even, of numeric text reads the number; an
// `int` reading gives SMALLINT and INTEGER columns whole and cuts any other
// value to 16 bits, sign-extended (db/field_conversion.h).
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace zentu::dataaccess {
class Connection;
class ResultSet;
}  // namespace zentu::dataaccess

namespace oledb2 {

// A date-time read from a column. A NULL or empty column gives status Null.
struct DateTimeValue {
  enum Status { Valid, Null };
  Status status = Null;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// A column value as the data-access service types it.
struct FieldVariant {
  enum Kind { Empty, Null, Int16, Int32, Int64, Double, Text, Date };
  Kind kind = Empty;
  int64_t integer = 0;  // Int16, Int32, Int64
  double real = 0;      // Double; for Date the day number since 1899-12-30
  std::string text;     // Text; for Date the canonical "YYYY-MM-DD HH:MM:SS"
};

class CADOException {
 public:
  CADOException(uint32_t code, std::string description) : code_(code), description_(std::move(description)) {}
  uint32_t GetError() const { return code_; }
  const std::string& GetErrorMessage() const { return description_; }

 private:
  uint32_t code_;
  std::string description_;
};

// Raised by the result set's own cursor and paging operations (end-of-file test,
// next, last, paging), which bypass the layer's error format.
class PlatformError : public std::runtime_error {
 public:
  PlatformError(uint32_t code, const std::string& what) : std::runtime_error(what), code_(code) {}
  uint32_t code() const { return code_; }

 private:
  uint32_t code_;
};

class CADODatabase {
 public:
  CADODatabase();
  ~CADODatabase();
  CADODatabase(const CADODatabase&) = delete;
  CADODatabase& operator=(const CADODatabase&) = delete;

  // Closes if open; keeps a non-empty connection string; opens with the kept one.
  // Throws CADOException on failure.
  bool Open(const std::string& connectionString = "", const std::string& user = "",
            const std::string& password = "");
  void Close();
  bool IsOpen() const;
  // Runs a statement that returns no rows. Throws CADOException on failure.
  bool Execute(const std::string& sql);
  long GetRecordsAffected() const;

  // Transactions: the statements between BeginTrans and CommitTrans take effect
  // together, or after RollbackTrans (or a close or a crash first) not at all.
  // BeginTrans takes the write lock at once, waiting for other writers as a
  // statement does. Not nested. All three throw CADOException on failure; a
  // failed CommitTrans leaves the transaction open. RollbackTrans without an
  // open transaction does nothing. zentu::db::Transaction (db/transaction.h)
  // pairs them for a scope.
  bool BeginTrans();
  bool CommitTrans();
  bool RollbackTrans();
  bool InTransaction() const;

  // A named lock held for one kind of engine run across every process and
  // connection on the database: true when this connection now holds it, false
  // when another does. Released by ReleaseRunLock, by Close and when the
  // process ends. Throws CADOException when it cannot be kept (read-only
  // connection) or taken (inside a transaction). zentu::db::RunLock holds one
  // for a scope.
  bool TryAcquireRunLock(const std::string& name);
  void ReleaseRunLock(const std::string& name);
  void SetConnectionTimeout(long seconds);
  const std::string& GetConnectionString() const;
  const std::string& GetLastErrorString() const;
  uint32_t GetLastError() const;

  zentu::dataaccess::Connection* connection();

 private:
  friend class CADORecordset;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class CADORecordset {
 public:
  enum OpenOption { openUnknown = 0, openQuery = 1, openTable = 2, openStoredProc = 3 };

  explicit CADORecordset(CADODatabase* database);
  ~CADORecordset();
  CADORecordset(const CADORecordset&) = delete;
  CADORecordset& operator=(const CADORecordset&) = delete;

  // Throws CADOException when the statement fails; false for an unknown option.
  bool Open(const std::string& sqlOrTable, int option = openUnknown);
  void Close();
  bool IsOpen() const;
  unsigned long CountRecords();
  const std::string& GetQuery() const;

  // Typed reading of the current row by column name or 0-based position.
  // A missing column or no current row throws CADOException.
  bool FieldValue(const std::string& name, long& value);           // 32-bit
  bool FieldValue(int index, long& value);
  bool FieldValue(const std::string& name, unsigned long& value);  // unsigned 32-bit
  bool FieldValue(int index, unsigned long& value);
  bool FieldValue(const std::string& name, int& value);            // 16-bit widened
  bool FieldValue(int index, int& value);
  bool FieldValue(const std::string& name, double& value);
  bool FieldValue(int index, double& value);
  bool FieldValue(const std::string& name, std::string& value, const char* dateFormat = nullptr);
  bool FieldValue(int index, std::string& value, const char* dateFormat = nullptr);
  bool FieldValue(const std::string& name, DateTimeValue& value);
  bool FieldValue(int index, DateTimeValue& value);
  bool FieldValue(const std::string& name, FieldVariant& value);
  bool FieldValue(int index, FieldVariant& value);
  bool FieldIsNull(int index);
  bool FieldIsEmpty(int index);
  // The columns of the open result set, in order (0 when not open).
  int GetFieldCount() const;
  std::string GetFieldName(int index) const;  // empty outside 0..count-1

  // Adding a row to the query's base table.
  bool AddNew();
  bool SetFieldValue(const std::string& name, const std::string& value);  // "" stores NULL
  bool SetFieldValue(const std::string& name, const char* value);
  bool SetFieldValue(const std::string& name, short value);
  bool SetFieldValue(const std::string& name, long value);
  bool SetFieldValue(const std::string& name, unsigned long value);
  bool SetFieldValue(const std::string& name, double value);
  bool SetFieldValue(int index, const std::string& value);
  bool SetFieldValue(int index, const char* value);
  bool SetFieldValue(int index, short value);
  bool SetFieldValue(int index, double value);
  bool Update();
  void CancelUpdate();

  // The cursor and paging of the underlying result set. Failures (for example
  // on a closed result set) throw PlatformError.
  bool IsEOF();
  void MoveNext();
  void MoveFirst();
  void MoveLast();
  void SetPageSize(long rows);
  long GetPageSize();
  long GetPageCount();
  void SetAbsolutePage(long page);  // 1-based

  const std::string& GetLastErrorString() const;
  uint32_t GetLastError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace oledb2
