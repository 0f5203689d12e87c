/*
 * Tests the connection layer on SQLite files. It covers connection strings of several providers,
 * failures at open, and how values, dialect functions, errors and inserts behave through a table
 * with one column of each declared type.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/common/testing/comma_decimal_locale.h"
#include "platform/common/textnum.h"
#include "platform/dataaccess/connection.h"
#include "platform/dataaccess/connection_string.h"
#include "platform/dataaccess/error.h"

namespace zentu::dataaccess {
namespace {

namespace fs = std::filesystem;

// A unique directory made by mkdtemp under /tmp, removed with its contents when the test ends.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/zentu-dataaccess-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const char* name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

// Jet and ACE providers are read as SQLite. Keys are matched without case and spaces are trimmed.
// Backslashes in the data source become slashes, and a quoted value may hold a semicolon. SQLOLEDB
// gives Unknown but still yields its data source.
TEST(ConnectionString, PicksProviderAndFile) {
  struct Case {
    const char* text;
    Provider provider;
    const char* file;
  } cases[] = {
      {"Provider=SQLite;Data Source=/tmp/a.db", Provider::SQLite, "/tmp/a.db"},
      {"Data Source=/tmp/a.db", Provider::SQLite, "/tmp/a.db"},
      {"Provider=Microsoft.Jet.Oledb.4.0; Data Source=/opt/zentu/qa\\data\\X.mdb", Provider::SQLite,
       "/opt/zentu/qa/data/X.mdb"},
      {"provider=MICROSOFT.ACE.OLEDB.12.0;data source = /tmp/b.accdb ;", Provider::SQLite, "/tmp/b.accdb"},
      {"Provider=SQLite;Data Source=\"/tmp/x;y.db\";Mode=Read", Provider::SQLite, "/tmp/x;y.db"},
      {"Provider=SQLOLEDB;Data Source=server", Provider::Unknown, "server"},
  };
  for (const Case& c : cases) {
    ConnectionTarget t = parseConnectionString(c.text);
    EXPECT_EQ(t.provider, c.provider) << c.text;
    EXPECT_EQ(t.dataSource, c.file) << c.text;
  }
  // Mode=Read sets readOnly even when no provider is named.
  EXPECT_TRUE(parseConnectionString("Data Source=/a;Mode=Read").readOnly);
}

// The error must name the path, the failed open must not create the file, and an unknown provider
// throws as well.
TEST(Connection, MissingFileIsAnErrorAndCreatesNothing) {
  TempDir dir;
  std::string path = dir.file("missing.db");
  try {
    openConnection("Provider=SQLite;Data Source=" + path);
    FAIL() << "opened a missing file";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_THROW(openConnection("Provider=Other.Provider;Data Source=" + path), Error);
}

// A file with text instead of a database header must fail when it is opened.
TEST(Connection, FileThatIsNoDatabaseFailsAtOpen) {
  TempDir dir;
  std::string path = dir.file("text.db");
  FILE* f = fopen(path.c_str(), "w");
  fputs("this is not a database file, just some text that is long enough to have a header\n", f);
  fclose(f);
  EXPECT_THROW(openConnection("Data Source=" + path), Error);
}

class ConnectionWithTable : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("t.db");
    // One column per declared type, so each Value kind is reported from the declaration.
    createDatabaseFile(path_,
                       "create table t(id integer primary key, s smallint, n integer, r double, d datetime, "
                       "x text, big bigint);");
    // Opened under a Jet provider name, which the parser maps to SQLite.
    db_ = openConnection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_);
  }
  TempDir dir_;
  std::string path_;
  std::unique_ptr<Connection> db_;
};

TEST_F(ConnectionWithTable, ReportsValuesByDeclaredType) {
  // 4294967295 exceeds 32 bits and reads back from the bigint column as Int64. clng(1.5) gives
  // Int32 2. d||'' has no declared type and reads as Text.
  db_->execute("insert into t(s,n,r,d,x,big) values(7,70000,1.5,#2026-3-5 8:7:9#,'12',4294967295)");
  // Empty strings in numeric and date columns read back as Empty and null as Null. Empty text
  // stays Text.
  db_->execute("insert into t(s,n,r,d,x) values('', '', null, '', '')");
  auto rs = db_->query("select s,n,r,d,x,big,clng(r),d||'' from t order by id");
  ASSERT_EQ(rs->rowCount(), 2u);
  Value::Kind first[] = {Value::Int16, Value::Int32, Value::Double, Value::Date,
                         Value::Text,  Value::Int64, Value::Int32,  Value::Text};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(rs->field(i).kind, first[i]) << i;
  EXPECT_EQ(rs->field(3).text, "2026-03-05 08:07:09");
  EXPECT_EQ(rs->field(6).integer, 2);  // 1.5 rounds half to even
  rs->moveNext();
  Value::Kind second[] = {Value::Empty, Value::Empty, Value::Null, Value::Empty, Value::Text};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(rs->field(i).kind, second[i]) << i;
}

TEST_F(ConnectionWithTable, DialectFunctionsWorkInStatements) {
  // The stored value is 23:59 on 5 March. datediff('d') to 00:01 the next day is 1 although two
  // minutes apart. dateadd of 2 minutes crosses into 6 March. abs(datediff('n') back to 23:50) is
  // 9.
  db_->execute("insert into t(d) values(#2026-03-05 23:59:00#)");
  struct Case {
    const char* expr;
    const char* expected;
  } cases[] = {
      {"datediff('d',d,#2026-03-06 00:01:00#)", "1"},
      {"dateadd('n',2,d)", "2026-03-06 00:01:00"},
      {"clng('3.5')", "4"},
      {"cdbl('2.25')", "2.25"},
      {"abs(datediff('n',d,#2026-03-05 23:50:00#))", "9"},
      {"datediff('s',#2026-03-05 23:59:00#,d)", "0"},
  };
  // Number texts read alike whatever locale the host process has set.
  zentu::testing::CommaDecimalLocale comma;
  // Integers print with to_string and doubles with 15 significant digits, so under the comma
  // locale 2.25 must still read "2.25".
  for (const Case& c : cases) {
    auto rs = db_->query(std::string("select ") + c.expr + " from t");
    const Value& v = rs->field(0);
    std::string text = v.kind == Value::Int32 || v.kind == Value::Int64 ? std::to_string(v.integer)
                       : v.kind == Value::Double                          ? zentu::formatGeneral(v.real, 15)
                                                                          : v.text;
    EXPECT_EQ(text, c.expected) << c.expr;
  }
  // Bare now and now() are both accepted, and each yields 19 characters, as in yyyy-mm-dd
  // hh:mm:ss.
  auto now = db_->query("select now, now() from t");
  EXPECT_EQ(now->field(0).text.size(), 19u);
}

TEST_F(ConnectionWithTable, BadStatementsRaiseErrorsWithTheEngineMessage) {
  struct Case {
    const char* sql;
    const char* inMessage;
  } cases[] = {
      {"select nothing from t", "nothing"},
      {"select * from missing_table", "missing_table"},
      {"select datediff('x',d,d) from t", "interval"},
      {"select clng('abc') from t", "mismatch"},
      {"select clng(5000000000) from t", "overflow"},
      {"select dateadd('d','nan',d) from t", "mismatch"},
      {"select cdbl('inf') from t", "mismatch"},
      {"select cdbl('0x10') from t", "mismatch"},
      {"select * from t where d=#2026-02-30#", "date"},
      {"selec * from t", "syntax"},
  };
  // One row, so each statement's functions are evaluated against a value and raise their errors.
  db_->execute("insert into t(d) values(#2026-03-05#)");
  for (const Case& c : cases) {
    try {
      db_->query(c.sql);
      ADD_FAILURE() << "no error for " << c.sql;
    } catch (const Error& e) {
      // Each message must contain the offending part, and the error carries a nonzero code.
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << c.sql << ": " << e.what();
      EXPECT_NE(e.code(), 0u);
    }
  }
}

TEST_F(ConnectionWithTable, InsertRowFitsDatesToTheirColumn) {
  // fitToColumn turns "2026-3-5" into a date, so the lookup by #2026-03-05# matches it. The
  // apostrophe in O'Brien must survive the insert unchanged.
  db_->insertRow("t", {"d", "x"}, {fitToColumn(Value::ofText("2026-3-5"), ColumnType::DateTime), Value::ofText("O'Brien")});
  auto rs = db_->query("select x from t where d=#2026-03-05#");
  ASSERT_EQ(rs->rowCount(), 1u);
  EXPECT_EQ(rs->field(0).text, "O'Brien");
  // Text that is no date cannot be fitted to a DateTime column.
  EXPECT_THROW(fitToColumn(Value::ofText("yesterday"), ColumnType::DateTime), Error);
}

}  // namespace
}  // namespace zentu::dataaccess
