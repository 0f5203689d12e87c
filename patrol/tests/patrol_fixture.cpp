/*
 * Builds and reads a throwaway patrol database for the tests through `PatrolDb`. The constructor
 * creates the temporary database and then opens a connection with its connection string. The
 * insert helpers (`config`, `employee`, `patrolUser`, `line`, `checkpoint`, `task`, `punch`)
 * format SQL with `strprintf` and pass it to `exec`. The readers (`scalarInt`, `xjdeal`,
 * `resultCount`, `results`) query the same connection and convert fields with `number` and `text`.
 * Every database error becomes a non-fatal gtest failure that names the SQL, so a test keeps
 * running and reports each bad statement.
 */
#include "patrol/tests/patrol_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <ctime>

#include "platform/common/strprintf.h"

namespace patrol_test {

using zentu::strprintf;

namespace {

// A value as a number (NULL reads as 0) and as text (NULL reads as empty; a
// date as its canonical text).
int64_t number(const zentu::dataaccess::Value& v) {
  using zentu::dataaccess::Value;
  // A double is truncated toward zero, so 8.9 reads as 8.
  if (v.kind == Value::Double) return static_cast<int64_t>(v.real);
  // Text that does not start with digits gives 0 under `atoll`.
  if (v.kind == Value::Text) return std::atoll(v.text.c_str());
  return v.integer;
}

std::string text(const zentu::dataaccess::Value& v) {
  using zentu::dataaccess::Value;
  // Integer kinds become decimal text; every other kind returns the stored text member.
  if (v.kind == Value::Int16 || v.kind == Value::Int32 || v.kind == Value::Int64) return std::to_string(v.integer);
  return v.text;
}

}  // namespace

// `files_` must be built before `connection_`, which reads its connection string; the header
// declares them in that order.
PatrolDb::PatrolDb() : files_("patrol", "patrol.db"), connection_(files_.connectionString()) {
  db_ = zentu::dataaccess::openConnection(connection_);
}

PatrolDb::~PatrolDb() = default;

void PatrolDb::exec(const std::string& sql) {
  try {
    db_->execute(sql);
  } catch (const std::exception& e) {
    ADD_FAILURE() << sql << ": " << e.what();
  }
}

int PatrolDb::scalarInt(const std::string& sql) {
  try {
    auto rows = db_->query(sql);
    // Only the first field of the first row is read; an empty result set records "no row".
    if (rows->rowCount() > 0) return static_cast<int>(number(rows->field(0)));
    ADD_FAILURE() << sql << ": no row";
  } catch (const std::exception& e) {
    ADD_FAILURE() << sql << ": " << e.what();
  }
  // -999 is returned after a failure has already been recorded.
  return -999;
}

void PatrolDb::config(int onTime, int lostTime) {
  exec(strprintf("insert into XJ_CONFIG(OnTime,LostTime) values(%d,%d)", onTime, lostTime));
}

void PatrolDb::employee(int id, const std::string& card, int department) {
  // An empty card becomes 1000 + id, so employee 3 gets card '1003'; each employee is named
  // "guard" plus its id.
  exec(strprintf("insert into SYS_EMPLOYEE(id,kh,xm,bmid) values(%d,'%s','guard %d',%d)", id,
                 card.empty() ? strprintf("%d", 1000 + id).c_str() : card.c_str(), id, department));
}

void PatrolDb::patrolUser(int id, const std::string& card, int department) {
  // A patrol user is an employee row plus an `XJ_USER` row with the same id.
  employee(id, card, department);
  exec(strprintf("insert into XJ_USER(gzbhid) values(%d)", id));
}

void PatrolDb::line(int id, int type) { exec(strprintf("insert into XJ_LINE(id,type) values(%d,%d)", id, type)); }

void PatrolDb::checkpoint(int id, int line, int controller, int timeout) {
  exec(strprintf("insert into XJ_LINELIST(id,lineid,mjjbh,timeout) values(%d,%d,%d,%d)", id, line, controller,
                 timeout));
}

void PatrolDb::task(int holder, int line, const std::string& firstDay, const std::string& lastDay,
                    const std::string& begin, const std::string& end) {
  // Times of day are date-times on the base day of the date type.
  exec(strprintf("insert into XJ_TASK(gzbhid,lineid,begindate,enddate,begintime,endtime) "
                 "values(%d,%d,#%s 00:00:00#,#%s 00:00:00#,#1899-12-30 %s:00#,#1899-12-30 %s:00#)",
                 holder, line, firstDay.c_str(), lastDay.c_str(), begin.c_str(), end.c_str()));
}

int PatrolDb::punch(int holder, int controller, const std::string& moment, int xjdeal) {
  // The card is written as 1000 + holder, which matches the default card from `employee`.
  exec(strprintf("insert into MJ_RECORD_SKSJ(gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,flag,xjdeal) "
                 "values(%d,'%d',#%s#,%d,1,1,1,0,0,0,%d)",
                 holder, 1000 + holder, moment.c_str(), controller, xjdeal));
  // Returns the largest `bh` in the table after the insert.
  return scalarInt("select max(bh) from MJ_RECORD_SKSJ");
}

int PatrolDb::xjdeal(int bh) { return scalarInt(strprintf("select xjdeal from MJ_RECORD_SKSJ where bh=%d", bh)); }

int PatrolDb::resultCount() { return scalarInt("select count(*) from XJ_RESULT"); }

std::vector<ResultRow> PatrolDb::results(int holder) {
  std::vector<ResultRow> rows;
  const std::string sql = strprintf(
      "select gzbhid,begindate,begintime,endtime,realtime,lineid,mjjbh,linelistid,result from XJ_RESULT "
      "where gzbhid=%d order by begindate,begintime,linelistid",
      holder);
  try {
    auto set = db_->query(sql);
    // Rows are read until end of set; if an exception is thrown, the rows gathered so far are
    // still returned.
    for (; !set->isEOF(); set->moveNext()) {
      ResultRow r;
      r.holder = static_cast<int>(number(set->field(0)));
      r.begindate = text(set->field(1));
      r.begintime = text(set->field(2));
      r.endtime = text(set->field(3));
      r.realtime = text(set->field(4));
      r.lineid = static_cast<int>(number(set->field(5)));
      r.mjjbh = static_cast<int>(number(set->field(6)));
      r.linelistid = static_cast<int>(number(set->field(7)));
      r.result = static_cast<int>(number(set->field(8)));
      rows.push_back(r);
    }
  } catch (const std::exception& e) {
    ADD_FAILURE() << sql << ": " << e.what();
  }
  return rows;
}

std::string localNowText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // `localtime_r` fills a local copy, so concurrent callers do not share a static `tm`.
  localtime_r(&now, &local);
  char text[32];
  // The format gives 19 characters, e.g. "2024-03-04 08:06:00", which fits the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace patrol_test
