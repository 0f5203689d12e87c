/*
 * Checks generateSample on TempDatabase instances. It must be repeatable for equal options, differ
 * when only the seed differs, produce the row counts the tests pin, and refuse a first day that is
 * not a real date. dump reads every base table into one text, so a whole database can be compared
 * with a single string comparison.
 */
#include "db/sample.h"

#include <gtest/gtest.h>

#include "db/oledb2.h"
#include "db/testing/temp_database.h"

namespace {

using namespace oledb2;
using zentu::db::testing::TempDatabase;

// Every row of every table as text, in key order.
std::string dump(const std::string& connectionString) {
  CADODatabase db;
  db.Open(connectionString);
  // One recordset lists the tables and the other is reopened for each table, so the table cursor
  // keeps its place.
  CADORecordset tables(&db), rows(&db);
  // The catalogue differs by provider; the tables it lists are the same.
  if (zentu::dataaccess::testing::testsUsePostgres())
    tables.Open("select table_name as name from information_schema.tables where table_schema=current_schema() "
                "and table_type='BASE TABLE' order by 1");
  else
    tables.Open("select name from sqlite_master where type='table' and name not like 'sqlite%' order by name");
  std::string out;
  for (; !tables.IsEOF(); tables.MoveNext()) {
    std::string table;
    tables.FieldValue("name", table);
    // The table name is bracketed, and rows are ordered by their first column so both dumps list
    // them alike.
    rows.Open("select * from [" + table + "] order by 1");
    out += table + "\n";
    for (; !rows.IsEOF(); rows.MoveNext()) {
      // The column count is not asked for. Reading stops at the first index that throws, which is
      // one past the last column.
      for (int i = 0;; ++i) {
        std::string text;
        try {
          rows.FieldValue(i, text);
        } catch (const CADOException&) {
          break;
        }
        out += text + "|";
      }
      out += "\n";
    }
  }
  return out;
}

// Reads column 0 of the first row, which is what a count(*) or max() query returns.
long count(CADODatabase& db, const std::string& sql) {
  CADORecordset rs(&db);
  rs.Open(sql);
  long n = 0;
  rs.FieldValue(0, n);
  return n;
}

TEST(Sample, SameOptionsGiveTheSameRows) {
  zentu::db::SampleOptions options;
  options.employees = 30;
  options.punches = true;
  // a and b get identical options, and c differs only in its seed, so any difference between dumps
  // comes from the seed.
  TempDatabase a, b, c;
  zentu::db::generateSample(a.path(), options);
  zentu::db::generateSample(b.path(), options);
  options.seed = 7;
  zentu::db::generateSample(c.path(), options);
  std::string first = dump(a.connectionString());
  EXPECT_EQ(first, dump(b.connectionString()));
  EXPECT_NE(first, dump(c.connectionString()));
}

TEST(Sample, HoldsWhatTheEnginesNeed) {
  zentu::db::SampleOptions options;
  options.employees = 60;
  TempDatabase temp;
  zentu::db::generateSample(temp.path(), options);
  CADODatabase db;
  db.Open(temp.connectionString());

  struct Check {
    const char* sql;
    long expected;
  } checks[] = {
      {"select count(*) from SYS_EMPLOYEE", 60},
      {"select count(*) from SYS_EMPLOYEE where kh='0'", 2},
      {"select count(*) from SYS_EMPLOYEE where xm='Sean O''Brien'", 2},
      {"select count(*) from SYS_EMPLOYEE where xm like '张%' or xm like '李%' or xm like '王%'", -1},
      {"select count(*) from MJ_HARDWARE_MJKZQCS where coding=10001 and protocol=2 and client_ip='127.0.0.1' and "
       "server_ip='127.0.0.1'", 1},
      {"select count(*) from MJ_HARDWARE_MJKZQCS where coding=10002 and protocol=3 and comport=0", 1},
      {"select count(*) from MJ_HARDWARE_MJJCS where forkq=1", 6},
      // Card holders: one row per card per controller, add index 1..n without gaps.
      {"select count(*) from MJ_USER_MACHINE where machineId=1", 58},
      {"select max(addindex) from MJ_USER_MACHINE where machineId=1", 58},
      {"select count(*) from MJ_HARDWARE_SJD where length(zh)=96", 2},
      {"select count(*) from kaoq_zcb", 1},
      {"select count(*) from KAOQ_DBPB where datediff('d',ftime,#2026-03-08#)=0", 0},  // Sunday
      {"select count(*) from KAOQ_DBPB where datediff('d',ftime,#2026-03-03#)=0", 20},
      {"select count(*) from MJ_HARDWARE_RESTDAY where begin_date=#2026-03-05#", 1},
      {"select count(*) from XJ_USER", 18},  // security staff with a card
      {"select count(*) from XJ_TASK where lineid=0", 18},
      {"select count(*) from mj_hardware_sjz_view where coding=10002", 5},
      {"select count(*) from KAOQ_SKSJ", 0},
  };
  for (const Check& c : checks) {
    long n = count(db, c.sql);
    // An expected value of -1 asks only that the query finds at least one row.
    if (c.expected >= 0) {
      EXPECT_EQ(n, c.expected) << c.sql;
    } else {
      EXPECT_GT(n, 0) << c.sql;
    }
  }
  EXPECT_THROW(zentu::db::generateSample(db, options), CADOException);  // keys already taken
}

TEST(Sample, RefusesAFirstDayThatIsNoDate) {
  zentu::db::SampleOptions options;
  // A day past the end of its month is refused with std::invalid_argument rather than the layer's
  // exception.
  options.firstDay = "2026-02-30";
  TempDatabase temp;
  EXPECT_THROW(zentu::db::generateSample(temp.path(), options), std::invalid_argument);
}

}  // namespace
