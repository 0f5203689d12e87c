/*
 * Puts a recordset-style interface over the dataaccess connection and result set: CADODatabase
 * owns one connection, and CADORecordset borrows that connection to run a query and holds the
 * result set. Most failures go through raise, which stores a text built from a prefix (the
 * connection string without its password, or the query) plus errorBlock in the object's last-error
 * fields and throws CADOException; cursor movement and paging throw PlatformError and leave those
 * fields alone. A row is added by AddNew, then SetFieldValue calls, then Update, which inserts
 * only the columns that were set into the result's base table.
 */
#include "db/oledb2.h"

#include <cctype>
#include <optional>
#include <vector>

#include "db/error_text.h"
#include "db/field_conversion.h"
#include "platform/dataaccess/connection.h"
#include "platform/dataaccess/connection_string.h"
#include "platform/dataaccess/error.h"
#include "platform/dataaccess/jet_translator.h"

namespace oledb2 {
namespace {

namespace da = zentu::dataaccess;

// One message for operations on a closed connection or result set.
const char* kClosedMessage = "Operation is not allowed when the object is closed.";

// Stores the last error text and code, then throws: the one error path of the layer.
[[noreturn]] void raise(const char* header, const std::string& prefix, const da::Error& e, std::string& lastText,
                        uint32_t& lastCode) {
  // The prefix comes first, then the block: "Query = select ...", a newline, then "CADORecordset
  // Error" and its tab-indented lines.
  lastText = prefix + "\n" + zentu::db::errorBlock(header, e.code(), e.source(), e.what());
  lastCode = e.code();
  // The exception carries only the code and the bare description; the full text stays in lastText.
  throw CADOException(e.code(), e.what());
}

// The kind is cast directly, so FieldVariant::Kind and da::Value's kind must list the same
// enumerators in the same order; all four members are copied whatever the kind.
FieldVariant toVariant(const da::Value& v) {
  FieldVariant f;
  f.kind = static_cast<FieldVariant::Kind>(v.kind);
  f.integer = v.integer;
  f.real = v.real;
  f.text = v.text;
  return f;
}

// Only leading whitespace goes, so the bare-name test and the built "select * from" see the name
// from its first character.
std::string leftTrimmed(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

}  // namespace

// ---------------------------------------------------------------- CADODatabase

struct CADODatabase::Impl {
  // Null while closed; IsOpen and every operation test it.
  std::unique_ptr<da::Connection> connection;
  // Kept across Close, so Open with an empty string reopens the same database.
  std::string connectionString;
  std::string lastErrorString;
  uint32_t lastError = 0;
  // Reset to 0 before each Execute, so a failed Execute reports 0.
  long recordsAffected = 0;
  // Read only by Open, so a change takes effect at the next open.
  long timeout = 0;

  [[noreturn]] void fail(const da::Error& e) {
    // The text may be logged: a server's password stays out of it.
    raise("CADODataBase", "Connection String = " + da::withoutPassword(connectionString), e, lastErrorString,
          lastError);
  }

  // Runs an operation of the open connection; every failure, a closed
  // connection included, leaves the layer's error text and throws.
  template <typename F>
  void withConnection(F f) {
    try {
      // A closed connection is raised as an error so that it takes the same path as any other
      // failure.
      if (!connection) throw da::Error(da::codes::kObjectClosed, "zentu.dataaccess.Connection", kClosedMessage);
      f(*connection);
    } catch (const da::Error& e) {
      fail(e);
    }
  }
};

CADODatabase::CADODatabase() : impl_(std::make_unique<Impl>()) {}
CADODatabase::~CADODatabase() { Close(); }

// The user and password arguments are ignored. Closing first means a failed open leaves the
// database closed; the result is true or an exception, never false.
bool CADODatabase::Open(const std::string& connectionString, const std::string&, const std::string&) {
  Close();
  if (!connectionString.empty()) impl_->connectionString = connectionString;
  try {
    impl_->connection = da::openConnection(impl_->connectionString, static_cast<int>(impl_->timeout));
  } catch (const da::Error& e) {
    impl_->fail(e);
  }
  return true;
}

// Resetting an empty pointer does nothing, so Close may run twice, as the destructor does after an
// explicit Close.
void CADODatabase::Close() { impl_->connection.reset(); }

bool CADODatabase::IsOpen() const { return impl_->connection != nullptr; }

// An update touching 3 rows leaves GetRecordsAffected at 3.
bool CADODatabase::Execute(const std::string& sql) {
  impl_->recordsAffected = 0;
  try {
    if (!impl_->connection) throw da::Error(da::codes::kObjectClosed, "zentu.dataaccess.Connection", kClosedMessage);
    impl_->recordsAffected = impl_->connection->execute(sql);
  } catch (const da::Error& e) {
    impl_->fail(e);
  }
  return true;
}

bool CADODatabase::BeginTrans() {
  impl_->withConnection([](da::Connection& c) { c.beginTransaction(); });
  return true;
}

bool CADODatabase::CommitTrans() {
  impl_->withConnection([](da::Connection& c) { c.commitTransaction(); });
  return true;
}

bool CADODatabase::RollbackTrans() {
  // Rolling back on a closed database returns true without error, unlike BeginTrans and
  // CommitTrans, which throw.
  if (!impl_->connection) return true;
  impl_->withConnection([](da::Connection& c) { c.rollbackTransaction(); });
  return true;
}

// False on a closed database rather than an error.
bool CADODatabase::InTransaction() const { return impl_->connection && impl_->connection->inTransaction(); }

bool CADODatabase::TryAcquireRunLock(const std::string& name) {
  bool taken = false;
  // Whether the named lock was taken; a closed connection throws instead of returning false.
  impl_->withConnection([&](da::Connection& c) { taken = c.tryAcquireRunLock(name); });
  return taken;
}

void CADODatabase::ReleaseRunLock(const std::string& name) {
  // Releasing on a closed database does nothing.
  if (!impl_->connection) return;
  impl_->withConnection([&](da::Connection& c) { c.releaseRunLock(name); });
}

long CADODatabase::GetRecordsAffected() const { return impl_->recordsAffected; }
void CADODatabase::SetConnectionTimeout(long seconds) { impl_->timeout = seconds; }
const std::string& CADODatabase::GetConnectionString() const { return impl_->connectionString; }
const std::string& CADODatabase::GetLastErrorString() const { return impl_->lastErrorString; }
uint32_t CADODatabase::GetLastError() const { return impl_->lastError; }
// Null while closed; the database keeps ownership, and recordsets fetch it afresh for each query
// and insert.
zentu::dataaccess::Connection* CADODatabase::connection() { return impl_->connection.get(); }

// --------------------------------------------------------------- CADORecordset

struct CADORecordset::Impl {
  // Not owned; its connection is looked up at each Open and Update, so the database may be
  // reopened between them.
  CADODatabase* database = nullptr;
  std::unique_ptr<da::ResultSet> rows;
  // Kept across Close, so Open with an empty text reruns the last query.
  std::string query;
  bool editing = false;
  // An empty slot means the column was not set and is left out of the insert.
  std::vector<std::optional<da::Value>> pending;  // the row being added, by column
  std::string lastErrorString;
  uint32_t lastError = 0;

  // The error text names the query.
  [[noreturn]] void fail(const da::Error& e) { raise("CADORecordset", "Query = " + query, e, lastErrorString, lastError); }

  da::ResultSet& open() {
    if (!rows) fail(da::Error(da::codes::kObjectClosed, "zentu.dataaccess.ResultSet", kClosedMessage));
    return *rows;
  }

  // A negative index from findColumn means no such column and is raised as kItemNotFound.
  size_t columnNamed(const std::string& name) {
    int index = open().findColumn(name);
    if (index < 0)
      fail(da::Error(da::codes::kItemNotFound, "zentu.dataaccess.ResultSet",
                     "Item cannot be found in the collection: no column named '" + name + "'."));
    return static_cast<size_t>(index);
  }

  size_t columnAt(int index) {
    // With 3 columns, only 0, 1 and 2 pass.
    if (index < 0 || static_cast<size_t>(index) >= open().columns().size())
      fail(da::Error(da::codes::kItemNotFound, "zentu.dataaccess.ResultSet",
                     "Item cannot be found in the collection: no column at position " + std::to_string(index) + "."));
    return static_cast<size_t>(index);
  }

  FieldVariant field(size_t column) {
    try {
      return toVariant(open().field(column));
    } catch (const da::Error& e) {
      // fail never returns, so no value is needed after the catch.
      fail(e);
    }
  }

  // editing is true only after AddNew found the result set open, and Close clears it before
  // dropping rows, so rows is set here. fitToColumn converts the value to the column's declared
  // type, and a failed conversion is raised.
  bool store(size_t column, const da::Value& value) {
    if (!editing) return false;
    try {
      pending[column] = da::fitToColumn(value, rows->columns()[column].type);
    } catch (const da::Error& e) {
      fail(e);
    }
    return true;
  }

  // The cursor's own operations raise the service's error directly.
  da::ResultSet& cursor() {
    // Cursor failures throw PlatformError directly and leave the recordset's last error text
    // unchanged.
    if (!rows) throw PlatformError(da::codes::kObjectClosed, kClosedMessage);
    return *rows;
  }
  template <typename F>
  auto onCursor(F f) {
    try {
      return f(cursor());
    } catch (const da::Error& e) {
      throw PlatformError(e.code(), e.what());
    }
  }
};

namespace {
// An empty text is stored as NULL, so "" and a null char pointer both end up NULL.
da::Value textValue(const std::string& text) { return text.empty() ? da::Value::null() : da::Value::ofText(text); }
da::Value integerValue(int64_t v) {
  // Int32 when the value fits, else Int64: 3000000000 is stored as Int64.
  return da::Value::ofInteger(v, v >= INT32_MIN && v <= INT32_MAX ? da::Value::Int32 : da::Value::Int64);
}
}  // namespace

CADORecordset::CADORecordset(CADODatabase* database) : impl_(std::make_unique<Impl>()) { impl_->database = database; }
CADORecordset::~CADORecordset() { Close(); }

// Close runs before anything else, so even an invalid option drops the earlier result set and
// pending row before returning false without throwing.
bool CADORecordset::Open(const std::string& sqlOrTable, int option) {
  Close();
  if (!sqlOrTable.empty()) impl_->query = sqlOrTable;
  if (option < openUnknown || option > openStoredProc) return false;
  std::string text = leftTrimmed(impl_->query);
  // A table (option 2), a stored query or view (option 3), or a bare name given
  // with option 0 reads the whole table; anything else runs as written.
  bool bareName = da::isBareName(text);
  try {
    // The table and stored-query options accept only a bare name.
    if ((option == openTable || option == openStoredProc) && !bareName)
      throw da::Error(da::codes::kErrorsInCommand, "zentu.dataaccess.ResultSet",
                      "'" + text + "' is not the name of a table or query.");
    // Open("  Employees", openUnknown) runs "select * from Employees"; with openQuery a bare name
    // runs as written.
    if (bareName && option != openQuery) text = "select * from " + text;
    if (!impl_->database || !impl_->database->connection())
      throw da::Error(da::codes::kObjectClosed, "zentu.dataaccess.Connection", kClosedMessage);
    impl_->rows = impl_->database->connection()->query(text);
  } catch (const da::Error& e) {
    impl_->fail(e);
  }
  return true;
}

void CADORecordset::Close() {
  // Nothing open means nothing to do; otherwise the pending row is dropped with the result set.
  if (!impl_->rows) return;
  CancelUpdate();
  impl_->rows.reset();
}

// A result set whose database was closed since reports closed.
bool CADORecordset::IsOpen() const {
  return impl_->rows != nullptr && impl_->database != nullptr && impl_->database->IsOpen();
}

// A closed recordset raises the layer's error instead of returning a count.
unsigned long CADORecordset::CountRecords() { return impl_->open().rowCount(); }

const std::string& CADORecordset::GetQuery() const { return impl_->query; }

// Each by-name overload resolves the name to an index and delegates, so an unknown name raises
// kItemNotFound.
bool CADORecordset::FieldValue(const std::string& name, long& value) { return FieldValue(static_cast<int>(impl_->columnNamed(name)), value); }
bool CADORecordset::FieldValue(int index, long& value) {
  value = zentu::db::readLong(impl_->field(impl_->columnAt(index)));
  return true;
}
bool CADORecordset::FieldValue(const std::string& name, unsigned long& value) { return FieldValue(static_cast<int>(impl_->columnNamed(name)), value); }
bool CADORecordset::FieldValue(int index, unsigned long& value) {
  value = zentu::db::readUnsignedLong(impl_->field(impl_->columnAt(index)));
  return true;
}
bool CADORecordset::FieldValue(const std::string& name, int& value) { return FieldValue(static_cast<int>(impl_->columnNamed(name)), value); }
bool CADORecordset::FieldValue(int index, int& value) {
  value = zentu::db::readInt(impl_->field(impl_->columnAt(index)));
  return true;
}
bool CADORecordset::FieldValue(const std::string& name, double& value) { return FieldValue(static_cast<int>(impl_->columnNamed(name)), value); }
bool CADORecordset::FieldValue(int index, double& value) {
  value = zentu::db::readDouble(impl_->field(impl_->columnAt(index)));
  return true;
}
bool CADORecordset::FieldValue(const std::string& name, std::string& value, const char* dateFormat) {
  return FieldValue(static_cast<int>(impl_->columnNamed(name)), value, dateFormat);
}
bool CADORecordset::FieldValue(int index, std::string& value, const char* dateFormat) {
  value = zentu::db::readText(impl_->field(impl_->columnAt(index)), dateFormat);
  return true;
}
bool CADORecordset::FieldValue(const std::string& name, DateTimeValue& value) { return FieldValue(static_cast<int>(impl_->columnNamed(name)), value); }
bool CADORecordset::FieldValue(int index, DateTimeValue& value) {
  // False, with value unchanged, for a column that is neither empty, NULL nor a date.
  return zentu::db::readDateTime(impl_->field(impl_->columnAt(index)), value);
}
bool CADORecordset::FieldValue(const std::string& name, FieldVariant& value) { return FieldValue(static_cast<int>(impl_->columnNamed(name)), value); }
bool CADORecordset::FieldValue(int index, FieldVariant& value) {
  value = impl_->field(impl_->columnAt(index));
  return true;
}

// NULL and Empty are distinct kinds; each test matches only its own.
bool CADORecordset::FieldIsNull(int index) { return impl_->field(impl_->columnAt(index)).kind == FieldVariant::Null; }
bool CADORecordset::FieldIsEmpty(int index) { return impl_->field(impl_->columnAt(index)).kind == FieldVariant::Empty; }

// 0 on a closed recordset rather than an error.
int CADORecordset::GetFieldCount() const {
  return impl_->rows ? static_cast<int>(impl_->rows->columns().size()) : 0;
}

std::string CADORecordset::GetFieldName(int index) const {
  // An index out of range, or a closed recordset, gives an empty name.
  if (index < 0 || index >= GetFieldCount()) return "";
  return impl_->rows->columns()[static_cast<size_t>(index)].name;
}

// Adding needs a result with one base table. One empty slot per column discards any unsaved row
// from an earlier AddNew.
bool CADORecordset::AddNew() {
  da::ResultSet& rows = impl_->open();
  if (rows.baseTable().empty())
    impl_->fail(da::Error(da::codes::kNotUpdatable, "zentu.dataaccess.ResultSet",
                          "Rows can be added only to a selection from one table."));
  impl_->pending.assign(rows.columns().size(), std::nullopt);
  impl_->editing = true;
  return true;
}

bool CADORecordset::SetFieldValue(const std::string& name, const std::string& value) {
  // When not editing, the name is never looked up, so an unknown name returns false without
  // raising.
  return impl_->editing && impl_->store(impl_->columnNamed(name), textValue(value));
}
bool CADORecordset::SetFieldValue(const std::string& name, const char* value) {
  return SetFieldValue(name, std::string(value ? value : ""));
}
bool CADORecordset::SetFieldValue(const std::string& name, short value) {
  return impl_->editing && impl_->store(impl_->columnNamed(name), da::Value::ofInteger(value, da::Value::Int16));
}
bool CADORecordset::SetFieldValue(const std::string& name, long value) {
  return impl_->editing && impl_->store(impl_->columnNamed(name), integerValue(value));
}
bool CADORecordset::SetFieldValue(const std::string& name, unsigned long value) {
  // An unsigned long carries an unsigned 32-bit value.
  return impl_->editing && impl_->store(impl_->columnNamed(name), integerValue(static_cast<uint32_t>(value)));
}
bool CADORecordset::SetFieldValue(const std::string& name, double value) {
  return impl_->editing && impl_->store(impl_->columnNamed(name), da::Value::ofReal(value));
}
bool CADORecordset::SetFieldValue(int index, const std::string& value) {
  return impl_->editing && impl_->store(impl_->columnAt(index), textValue(value));
}
bool CADORecordset::SetFieldValue(int index, const char* value) {
  return SetFieldValue(index, std::string(value ? value : ""));
}
bool CADORecordset::SetFieldValue(int index, short value) {
  return impl_->editing && impl_->store(impl_->columnAt(index), da::Value::ofInteger(value, da::Value::Int16));
}
bool CADORecordset::SetFieldValue(int index, double value) {
  return impl_->editing && impl_->store(impl_->columnAt(index), da::Value::ofReal(value));
}

// Without a pending row this returns true and inserts nothing; the set columns are gathered in
// column order.
bool CADORecordset::Update() {
  if (!impl_->editing) return true;
  std::vector<std::string> columns;
  std::vector<da::Value> values;
  const auto& described = impl_->rows->columns();
  for (size_t i = 0; i < impl_->pending.size(); ++i) {
    if (!impl_->pending[i]) continue;
    columns.push_back(described[i].name);
    values.push_back(*impl_->pending[i]);
  }
  std::string table = impl_->rows->baseTable();
  // Cleared before the insert, so a failed insert still discards the row and a retry needs AddNew
  // again.
  impl_->editing = false;
  impl_->pending.clear();
  try {
    if (!impl_->database || !impl_->database->connection())
      throw da::Error(da::codes::kObjectClosed, "zentu.dataaccess.Connection", kClosedMessage);
    impl_->database->connection()->insertRow(table, columns, values);
  } catch (const da::Error& e) {
    impl_->fail(e);
  }
  return true;
}

void CADORecordset::CancelUpdate() {
  // Also safe when no row is pending; Close relies on this.
  impl_->editing = false;
  impl_->pending.clear();
}

bool CADORecordset::IsEOF() {
  // Cursor movement and paging throw PlatformError through onCursor instead of the layer's error
  // path.
  return impl_->onCursor([](da::ResultSet& r) { return r.isEOF(); });
}
void CADORecordset::MoveNext() {
  impl_->onCursor([](da::ResultSet& r) { r.moveNext(); });
}
void CADORecordset::MoveFirst() {
  impl_->onCursor([](da::ResultSet& r) { r.moveFirst(); });
}
void CADORecordset::MoveLast() {
  impl_->onCursor([](da::ResultSet& r) { r.moveLast(); });
}
void CADORecordset::SetPageSize(long rows) {
  impl_->onCursor([rows](da::ResultSet& r) { r.setPageSize(rows); });
}
long CADORecordset::GetPageSize() {
  return impl_->onCursor([](da::ResultSet& r) { return r.pageSize(); });
}
long CADORecordset::GetPageCount() {
  return impl_->onCursor([](da::ResultSet& r) { return r.pageCount(); });
}
void CADORecordset::SetAbsolutePage(long page) {
  impl_->onCursor([page](da::ResultSet& r) { r.setAbsolutePage(page); });
}

const std::string& CADORecordset::GetLastErrorString() const { return impl_->lastErrorString; }
uint32_t CADORecordset::GetLastError() const { return impl_->lastError; }

}  // namespace oledb2
