/*
 * Tests the oledb2 database layer against a fresh reference-schema database. Pure field
 * conversions come first, needing no database. A Layer fixture then opens each test's own
 * TempDatabase and drives CADODatabase and CADORecordset through opening, reading, adding rows,
 * paging and error texts. Several expectations branch on temp_.onServer(), because SQLite and
 * PostgreSQL differ in what typed columns accept and in the Source named in errors. Cursor misuse
 * such as moving past the end raises PlatformError, while failing statements and connections raise
 * CADOException.
 */
#include "db/oledb2.h"

#include <gtest/gtest.h>

#include "db/error_text.h"
#include "db/field_conversion.h"
#include "db/sql_text.h"
#include "db/testing/temp_database.h"
#include "platform/common/strprintf.h"
#include "platform/common/testing/comma_decimal_locale.h"

namespace {

using namespace oledb2;
using zentu::db::testing::TempDatabase;

// Fills every member of a FieldVariant so each case states only the kind and the one value that
// kind reads from.
FieldVariant variant(FieldVariant::Kind kind, int64_t integer = 0, double real = 0, std::string text = "") {
  FieldVariant v;
  v.kind = kind;
  v.integer = integer;
  v.real = real;
  v.text = std::move(text);
  return v;
}

// Each row pins all four numeric readings of one value. Integers are cut to their low bits: Int64
// 4294967295 reads as long -1, and Int16 -3 reads as unsigned 4294967293, which is 2^32 minus 3.
// Doubles round half to even, so 2.5 gives 2 and 3.5 gives 4. The int reading keeps 16 bits: 70000
// gives 70000 - 65536 = 4464, and the Date's 46086 gives 46086 - 65536 = -19450. Text reads its
// leading digits, so "12abc" gives 12.
TEST(FieldConversion, NumericReadingsOfEveryKind) {
  struct Case {
    FieldVariant in;
    int32_t asLong;
    uint32_t asUnsigned;
    int asInt;
    double asDouble;
  } cases[] = {
      {variant(FieldVariant::Null), 0, 0, 0, 0},
      {variant(FieldVariant::Empty), 0, 0, 0, 0},
      {variant(FieldVariant::Int16, -3), -3, 4294967293u, -3, -3},
      {variant(FieldVariant::Int32, 70000), 70000, 70000, 70000, 70000},
      {variant(FieldVariant::Int64, 4294967295LL), -1, 4294967295u, -1, 4294967295.0},
      {variant(FieldVariant::Double, 0, 2.5), 2, 2, 2, 2.5},
      {variant(FieldVariant::Double, 0, 3.5), 4, 4, 4, 3.5},
      {variant(FieldVariant::Double, 0, 70000.0), 70000, 70000, 4464, 70000},  // 16-bit reading of a non-integer
      {variant(FieldVariant::Double, 0, 4294967295.0), -1, 4294967295u, -1, 4294967295.0},
      {variant(FieldVariant::Text, 0, 0, "123"), 123, 123, 123, 123},
      {variant(FieldVariant::Text, 0, 0, "12abc"), 12, 12, 12, 12},
      {variant(FieldVariant::Text, 0, 0, "abc"), 0, 0, 0, 0},
      {variant(FieldVariant::Date, 0, 46086.5, "2026-03-05 12:00:00"), 46086, 46086, -19450, 46086.5},
  };
  // The trace prints the case's raw fields, so a failing expectation shows which row of the table
  // it came from.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.in.kind << " integer " << c.in.integer << " real " << c.in.real
                                      << " text " << c.in.text);
    EXPECT_EQ(zentu::db::readLong(c.in), c.asLong);
    EXPECT_EQ(zentu::db::readUnsignedLong(c.in), c.asUnsigned);
    EXPECT_EQ(zentu::db::readInt(c.in), c.asInt);
    EXPECT_DOUBLE_EQ(zentu::db::readDouble(c.in), c.asDouble);
  }
}

// Under a locale whose decimal separator is a comma, text must still parse and print with a point.
// Here "3.5" rounds to 4 as in the table above.
TEST(FieldConversion, NumbersReadAndPrintAlikeUnderACommaLocale) {
  zentu::testing::CommaDecimalLocale comma;
  EXPECT_DOUBLE_EQ(zentu::db::readDouble(variant(FieldVariant::Text, 0, 0, "2.5")), 2.5);
  EXPECT_EQ(zentu::db::readLong(variant(FieldVariant::Text, 0, 0, "3.5")), 4);
  EXPECT_EQ(zentu::db::readText(variant(FieldVariant::Double, 0, 0.25), nullptr), "0.25");
  EXPECT_DOUBLE_EQ(zentu::db::readDouble(variant(FieldVariant::Text, 0, 0, "0x10")), 0);  // no hexadecimal
}

// With no format a Date reads as its full text form; a strftime-style format selects parts of it.
TEST(FieldConversion, TextAndDateReadings) {
  FieldVariant date = variant(FieldVariant::Date, 0, 46086.5, "2026-03-05 12:00:00");
  struct Case {
    FieldVariant in;
    const char* format;
    const char* text;
  } cases[] = {
      {variant(FieldVariant::Null), nullptr, ""},
      {variant(FieldVariant::Int32, -42), nullptr, "-42"},
      {variant(FieldVariant::Double, 0, 0.25), nullptr, "0.25"},
      {variant(FieldVariant::Double, 0, 3.0), nullptr, "3"},
      {variant(FieldVariant::Text, 0, 0, "张三"), nullptr, "张三"},
      {date, nullptr, "2026-03-05 12:00:00"},
      {date, "%Y-%m-%d", "2026-03-05"},
      {date, "%H:%M", "12:00"},
      {date, "%w", "4"},  // a Thursday
  };
  for (const Case& c : cases) EXPECT_EQ(zentu::db::readText(c.in, c.format), c.text) << c.text;

  // readDateTime accepts a Date or a Null; Null sets status Null and still returns true.
  DateTimeValue out;
  EXPECT_TRUE(zentu::db::readDateTime(date, out));
  EXPECT_EQ(out.status, DateTimeValue::Valid);
  EXPECT_EQ(out.year * 10000 + out.month * 100 + out.day, 20260305);
  EXPECT_EQ(out.hour, 12);
  EXPECT_TRUE(zentu::db::readDateTime(variant(FieldVariant::Null), out));
  EXPECT_EQ(out.status, DateTimeValue::Null);
  // The year is set beforehand so the last expectation can show that a refused reading writes
  // nothing into out.
  out.year = 1999;
  EXPECT_FALSE(zentu::db::readDateTime(variant(FieldVariant::Text, 0, 0, "2026-03-05"), out));
  EXPECT_FALSE(zentu::db::readDateTime(variant(FieldVariant::Int32, 5), out));
  EXPECT_EQ(out.year, 1999);  // left unchanged
}

// The expected texts fix the rule codeMeaning applies for each code, including codes it gives only
// as "Unknown error" plus the hexadecimal value.
TEST(ErrorText, CodeMeaningRule) {
  struct Case {
    uint32_t code;
    const char* meaning;
  } cases[] = {
      {0x80004005, "Unspecified error"},
      {0x80004003, "Invalid pointer"},
      {0x80040E14, "IDispatch error #3092"},
      {0x80040201, "IDispatch error #1"},
      {0x80040200, "Unknown error 0x80040200"},
      {0x80041200, "IDispatch error #4096"},
      {0x80050200, "Unknown error 0x80050200"},
      {0x800A0BCD, "Unknown error 0x800A0BCD"},
  };
  for (const Case& c : cases) EXPECT_EQ(zentu::db::codeMeaning(c.code), c.meaning) << std::hex << c.code;
}

// temp_ is declared before db_, so the database exists before db_ opens it and db_ is destroyed
// first.
class Layer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db_.Open(temp_.connectionString())); }
  TempDatabase temp_;
  CADODatabase db_;
};

// Options 0, 1 and 2 open a selection, a bare table name or a bracketed name, with leading
// whitespace allowed. A view opens as a stored procedure.
TEST_F(Layer, OpensSelectionsTablesAndViewsAndRefusesUnknownOptions) {
  db_.Execute("insert into XJ_CONFIG(id,OnTime,LostTime) values(1,5,30)");
  CADORecordset rs(&db_);
  struct Case {
    const char* text;
    int option;
  } cases[] = {
      {"SELECT * FROM XJ_CONFIG", 0},
      {"   \t select OnTime from XJ_CONFIG", 0},
      {"select OnTime from XJ_CONFIG", 1},
      {"XJ_CONFIG", 2},
      {"[XJ_CONFIG]", 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(rs.Open(c.text, c.option)) << c.text;
    EXPECT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.CountRecords(), 1u) << c.text;
    long onTime = 0;
    EXPECT_TRUE(rs.FieldValue("OnTime", onTime));
    EXPECT_EQ(onTime, 5) << c.text;
    rs.Close();
    EXPECT_FALSE(rs.IsOpen());
  }
  EXPECT_TRUE(rs.Open("mj_hardware_sjz_view", CADORecordset::openStoredProc));
  // An unknown option is refused by returning false and leaving the recordset closed. A malformed
  // statement throws instead.
  EXPECT_FALSE(rs.Open("select * from XJ_CONFIG", 4));
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_THROW(rs.Open("select * from XJ_CONFIG where", 2), CADOException);
}

// Both rows read a NULL or empty coding as 0 and date8 as a Null date. FieldIsNull and
// FieldIsEmpty tell the two rows apart.
TEST_F(Layer, NullEmptyAndMismatchedReadings) {
  db_.Execute("insert into KAOQ_DATA(gzkh,date8,time8,coding,deal) values('123',null,'08:00',null,0)");
  // A zero-length text in a number or date column exists on SQLite only: a
  // server's typed columns refuse it.
  const int rowCount = temp_.onServer() ? 1 : 2;
  // On the server only row 0 exists, so the loop covers one row and the row 1 checks never run.
  if (rowCount == 2)
    db_.Execute("insert into KAOQ_DATA(gzkh,date8,time8,coding,deal) values('124','', '08:01','',0)");
  CADORecordset rs(&db_);
  rs.Open("select coding,date8,time8,gzkh from KAOQ_DATA order by id");
  for (int row = 0; row < rowCount; ++row, rs.MoveNext()) {
    SCOPED_TRACE(row);
    long coding = 99;
    EXPECT_TRUE(rs.FieldValue("coding", coding));
    EXPECT_EQ(coding, 0);
    DateTimeValue date;
    date.status = DateTimeValue::Valid;
    EXPECT_TRUE(rs.FieldValue("date8", date));
    EXPECT_EQ(date.status, DateTimeValue::Null);
    EXPECT_EQ(rs.FieldIsNull(1), row == 0);
    EXPECT_EQ(rs.FieldIsEmpty(1), row == 1);
    DateTimeValue fromText;
    // A time-only text in time8 is not a date, so the reading fails.
    EXPECT_FALSE(rs.FieldValue("time8", fromText));
  }
  EXPECT_TRUE(rs.IsEOF());
  std::string text;
  // After the loop the cursor is past the end, so any field read throws. An unknown name or an
  // index past the last column throws too.
  EXPECT_THROW(rs.FieldValue(0, text), CADOException);  // no current row
  rs.MoveFirst();
  EXPECT_THROW(rs.FieldValue("nothing", text), CADOException);
  EXPECT_THROW(rs.FieldValue(9, text), CADOException);
}

// Writes need a pending AddNew. Without one SetFieldValue returns false and Update succeeds with
// nothing to write.
TEST_F(Layer, AddingRowsFollowsTheWriteRules) {
  CADORecordset rs(&db_);
  rs.Open("select top 1 * from kaoq_result");
  // No pending AddNew: nothing is written and Update succeeds.
  EXPECT_FALSE(rs.SetFieldValue("gzbhid", 7L));
  EXPECT_FALSE(rs.SetFieldValue(7, std::string("08:00")));
  EXPECT_TRUE(rs.Update());

  // Fields may be set by name or by index with any of the overloads. An unpadded date text is
  // accepted and later reads back padded under the "%Y-%m-%d" format.
  ASSERT_TRUE(rs.AddNew());
  EXPECT_TRUE(rs.SetFieldValue("gzbhid", 7L));
  EXPECT_TRUE(rs.SetFieldValue("stime", "2026-3-5"));
  EXPECT_TRUE(rs.SetFieldValue("num", static_cast<short>(4)));
  EXPECT_TRUE(rs.SetFieldValue("restname", std::string()));  // stored as NULL
  EXPECT_TRUE(rs.SetFieldValue(7, "08:01"));
  EXPECT_TRUE(rs.SetFieldValue(8, std::string("迟到")));
  EXPECT_TRUE(rs.SetFieldValue(23, static_cast<short>(1)));
  EXPECT_TRUE(rs.SetFieldValue(26, 0.25));
  EXPECT_TRUE(rs.SetFieldValue("chuqing", 0.5));
  EXPECT_TRUE(rs.SetFieldValue("qinjia", 4294967295UL));
  EXPECT_TRUE(rs.Update());
  // Update ends the edit, so a further set is refused until the next AddNew.
  EXPECT_FALSE(rs.SetFieldValue("gzbhid", 8L));  // the edit ended with Update

  ASSERT_TRUE(rs.AddNew());
  EXPECT_TRUE(rs.SetFieldValue("gzbhid", 9L));
  // CancelUpdate drops the second row, so the table ends with exactly one row and the following
  // Update writes nothing.
  rs.CancelUpdate();
  EXPECT_TRUE(rs.Update());
  rs.Close();

  rs.Open("select gzbhid,stime,num,restname,sbsj1,sbzt1,cdfz,kgts,chuqing,qinjia,isrest from kaoq_result");
  ASSERT_EQ(rs.CountRecords(), 1u);
  long gzbhid = 0;
  std::string stime, late, status;
  int num = 0, lateMinutes = 0, isrest = -1;
  double absence = 0, chuqing = 0;
  unsigned long qinjia = 0;
  rs.FieldValue("gzbhid", gzbhid);
  rs.FieldValue("stime", stime, "%Y-%m-%d");
  rs.FieldValue("num", num);
  rs.FieldValue(4, late);
  rs.FieldValue(5, status);
  rs.FieldValue("cdfz", lateMinutes);
  rs.FieldValue("kgts", absence);
  rs.FieldValue("chuqing", chuqing);
  rs.FieldValue("qinjia", qinjia);
  rs.FieldValue("isrest", isrest);
  EXPECT_EQ(gzbhid, 7);
  EXPECT_EQ(stime, "2026-03-05");
  EXPECT_EQ(num, 4);
  EXPECT_TRUE(rs.FieldIsNull(3));
  EXPECT_EQ(late, "08:01");
  EXPECT_EQ(status, "迟到");
  EXPECT_EQ(lateMinutes, 1);
  EXPECT_DOUBLE_EQ(absence, 0.25);
  EXPECT_DOUBLE_EQ(chuqing, 0.5);
  // 4294967295, the largest 32-bit unsigned value, survives the round trip through an unsigned
  // long.
  EXPECT_EQ(qinjia, 4294967295UL);
  EXPECT_EQ(isrest, 0);  // the column default
  rs.Close();
  // The stored date compares equal to a date constant.
  rs.Open("select gzbhid from kaoq_result where stime=#2026-03-05#");
  EXPECT_EQ(rs.CountRecords(), 1u);
}

// AddNew needs a single base table, so a two-table join throws. A date text that does not parse
// and an unknown column each throw at SetFieldValue.
TEST_F(Layer, AddNewNeedsOneBaseTableAndAValidDate) {
  CADORecordset rs(&db_);
  rs.Open("select a.id,b.cardNo from SYS_EMPLOYEE as a,MJ_USER_MACHINE as b where a.kh=b.cardNo");
  EXPECT_THROW(rs.AddNew(), CADOException);
  rs.Open("select * from kaoq_result");
  rs.AddNew();
  EXPECT_THROW(rs.SetFieldValue("stime", "not a date"), CADOException);
  EXPECT_THROW(rs.SetFieldValue("no_such_column", "x"), CADOException);
  EXPECT_TRUE(rs.SetFieldValue("gzbhid", 1L));
  // Update fails because the NOT NULL stime was never set, and the recordset's last error text
  // starts with the query it was opened on.
  EXPECT_THROW(rs.Update(), CADOException);  // stime is NOT NULL
  EXPECT_EQ(rs.GetLastErrorString().rfind("Query = select * from kaoq_result\n", 0), 0u);
}

// 23 rows at 10 per page give ceil(23 / 10) = 3 pages holding 10, 10 and 3 rows. The inner loop
// stops at the page size or at the end, whichever comes first.
TEST_F(Layer, CountAndPagingOverALastPartialPage) {
  db_.Execute("begin");
  for (int i = 1; i <= 23; ++i)
    db_.Execute(zentu::strprintf("insert into MJ_HARDWARE_SJD_DELE(sjdbh,dele) values(%d,%d)", i, i));
  db_.Execute("commit");
  // The count belongs to the last statement, which is commit, so it is 0. The update then matches
  // dele 21, 22 and 23, giving 3.
  EXPECT_EQ(db_.GetRecordsAffected(), 0);
  db_.Execute("update MJ_HARDWARE_SJD_DELE set sjdbh=sjdbh where dele>20");
  EXPECT_EQ(db_.GetRecordsAffected(), 3);

  CADORecordset rs(&db_);
  rs.Open("select sjdbh,cdbl(dele) as delindex from MJ_HARDWARE_SJD_DELE where dele>0 order by dele");
  EXPECT_EQ(rs.CountRecords(), 23u);
  rs.SetPageSize(10);
  EXPECT_EQ(rs.GetPageSize(), 10);
  ASSERT_EQ(rs.GetPageCount(), 3);
  std::vector<int> perPage;
  std::vector<double> seen;
  for (long page = 1; page <= rs.GetPageCount(); ++page) {
    rs.SetAbsolutePage(page);
    int inPage = 0;
    for (; inPage < rs.GetPageSize() && !rs.IsEOF(); ++inPage) {
      double index = 0;
      rs.FieldValue("delindex", index);
      seen.push_back(index);
      rs.MoveNext();
    }
    perPage.push_back(inPage);
  }
  EXPECT_EQ(perPage, (std::vector<int>{10, 10, 3}));
  ASSERT_EQ(seen.size(), 23u);
  EXPECT_DOUBLE_EQ(seen.back(), 23.0);
  EXPECT_TRUE(rs.IsEOF());
  // Past the end, moving on, a page beyond the last and a page size of 0 all raise PlatformError.
  EXPECT_THROW(rs.MoveNext(), PlatformError);
  EXPECT_THROW(rs.SetAbsolutePage(4), PlatformError);
  EXPECT_THROW(rs.SetPageSize(0), PlatformError);
  rs.MoveLast();
  long last = 0;
  rs.FieldValue(0, last);
  EXPECT_EQ(last, 23);
  rs.Close();
  // Once the recordset is closed, IsEOF raises PlatformError while CountRecords raises
  // CADOException.
  EXPECT_THROW(rs.IsEOF(), PlatformError);
  EXPECT_THROW(rs.CountRecords(), CADOException);

  // An empty result is at the end at once and has 0 pages, and MoveLast on it throws.
  rs.Open("select * from MJ_HARDWARE_SJD_DELE where dele>100");
  EXPECT_EQ(rs.CountRecords(), 0u);
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(rs.GetPageCount(), 0);
  EXPECT_THROW(rs.MoveLast(), PlatformError);
}

// The recordset's error text has a fixed layout: the query, a header, the code in lowercase
// hexadecimal, its meaning, the provider as Source, and the description.
TEST_F(Layer, ErrorTextsNameTheStatementOrConnection) {
  CADORecordset rs(&db_);
  const std::string query = "select nothing from MJ_HARDWARE_MJKZQCS";
  try {
    rs.Open(query);
    FAIL() << "no exception";
  } catch (const CADOException& e) {
    EXPECT_EQ(e.GetError(), 0x80040E14u);
    EXPECT_NE(e.GetErrorMessage().find("nothing"), std::string::npos);
    EXPECT_EQ(rs.GetLastError(), 0x80040E14u);
    EXPECT_EQ(rs.GetLastErrorString(),
              "Query = " + query + "\nCADORecordset Error\n\tCode = 80040e14\n\tCode meaning = IDispatch error #3092\n"
              "\tSource = " + std::string(temp_.onServer() ? "PostgreSQL" : "SQLite") +
                  "\n\tDescription = " + e.GetErrorMessage() + "\n");
  }
  // A failure on the database names the connection string instead of a query.
  EXPECT_THROW(db_.Execute("update NO_TABLE set a=1"), CADOException);
  EXPECT_EQ(db_.GetLastErrorString().rfind("Connection String = " + temp_.connectionString() +
                                               "\nCADODataBase Error\n\tCode = 80040e14\n",
                                           0),
            0u);

  // A failed Open still records the connection string, leaves the database closed, and makes later
  // Execute calls and recordsets on it throw.
  CADODatabase missing;
  const std::string cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/zentu.mdb";
  EXPECT_THROW(missing.Open(cs), CADOException);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.GetConnectionString(), cs);
  EXPECT_EQ(missing.GetLastErrorString().rfind("Connection String = " + cs + "\nCADODataBase Error\n", 0), 0u);
  EXPECT_THROW(missing.Execute("delete from XJ_CONFIG"), CADOException);
  CADORecordset onClosed(&missing);
  EXPECT_THROW(onClosed.Open("select * from XJ_CONFIG"), CADOException);
}

#if ZENTU_HAVE_POSTGRES
// A server that cannot be reached is named; its password never is. Only where the
// server provider is built in (the Windows build has none).
TEST_F(Layer, AnUnreachableServerIsNamedButNotItsPassword) {
  // The host is a socket path that does not exist, so Open fails. The error text must show the
  // user, host, port and database but only a masked password.
  CADODatabase down;
  const std::string server =
      "Provider=PostgreSQL;Host=/nonexistent/socket;Port=5999;Database=site;User ID=clerk;Password=s3cret;";
  EXPECT_THROW(down.Open(server), CADOException);
  EXPECT_EQ(down.GetLastErrorString().find("s3cret"), std::string::npos) << down.GetLastErrorString();
  EXPECT_NE(down.GetLastErrorString().find("Password=***"), std::string::npos);
  EXPECT_NE(down.GetLastErrorString().find("clerk@/nonexistent/socket:5999/site"), std::string::npos)
      << down.GetLastErrorString();
}
#endif

TEST_F(Layer, ReopenKeepsTheLastConnectionString) {
  db_.Close();
  EXPECT_FALSE(db_.IsOpen());
  // Open with no argument reconnects using the connection string kept from the last Open.
  EXPECT_TRUE(db_.Open());
  EXPECT_TRUE(db_.IsOpen());
  EXPECT_EQ(db_.GetConnectionString(), temp_.connectionString());
}

// Each name goes through sqlText before being put between quotes. It must then be stored unchanged
// and matched by exactly one row, including the name shaped like a second statement.
TEST_F(Layer, QuotedTextIsStoredIntactAndCannotChangeAStatement) {
  const char* names[] = {"O'Brien", "x'); delete from SYS_EMPLOYEE where ('1'='1", "'", "''", "张'三"};
  int id = 0;
  for (const char* name : names) {
    ++id;
    db_.Execute(zentu::strprintf("insert into SYS_EMPLOYEE(id,xm,kh) values(%d,'%s','%d')", id,
                                 zentu::db::sqlText(name).c_str(), id));
  }
  CADORecordset rs(&db_);
  rs.Open("select xm from SYS_EMPLOYEE order by id");
  ASSERT_EQ(rs.CountRecords(), 5u);
  for (const char* name : names) {
    std::string stored;
    rs.FieldValue("xm", stored);
    EXPECT_EQ(stored, name);
    rs.MoveNext();
  }
  for (const char* name : names) {
    rs.Open(zentu::strprintf("select id from SYS_EMPLOYEE where xm='%s'", zentu::db::sqlText(name).c_str()));
    EXPECT_EQ(rs.CountRecords(), 1u) << name;
  }
  // Without the doubling the same text is a malformed statement: an exception, never a crash.
  EXPECT_THROW(db_.Execute("insert into SYS_EMPLOYEE(xm) values('O'Brien')"), CADOException);
}

TEST_F(Layer, EmployeeNumbersMatchWithoutRegardToCase) {
  db_.Execute("insert into SYS_EMPLOYEE(id,bh,kh,bmid) values(1,'E00001','100',1)");
  oledb2::CADORecordset rs(&db_);
  // The stored number is uppercase and the query's is lowercase, so the one matching row shows
  // that comparisons on bh ignore case on this provider.
  rs.Open("select * from SYS_EMPLOYEE where bmid>0  and bh='e00001'");
  EXPECT_EQ(rs.CountRecords(), 1u);
}

}  // namespace
