#include "patrol/tests/patrol_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <ctime>

#include "platform/common/strprintf.h"

namespace patrol_test {

using zentu::strprintf;

PatrolDb::PatrolDb() : files_("patrol", "patrol.db"), connection_(files_.connectionString()) {
  if (sqlite3_open(files_.path().c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << files_.path();
}

PatrolDb::~PatrolDb() { sqlite3_close(db_); }

void PatrolDb::exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << (error ? error : "?");
    sqlite3_free(error);
  }
}

int PatrolDb::scalarInt(const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  int value = -999;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    value = sqlite3_column_int(st, 0);
  else
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  return value;
}

void PatrolDb::config(int onTime, int lostTime) {
  exec(strprintf("insert into XJ_CONFIG(OnTime,LostTime) values(%d,%d)", onTime, lostTime));
}

void PatrolDb::employee(int id, const std::string& card, int department) {
  exec(strprintf("insert into SYS_EMPLOYEE(id,kh,xm,bmid) values(%d,'%s','guard %d',%d)", id,
                 card.empty() ? strprintf("%d", 1000 + id).c_str() : card.c_str(), id, department));
}

void PatrolDb::patrolUser(int id, const std::string& card, int department) {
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
                 "values(%d,%d,'%s 00:00:00','%s 00:00:00','1899-12-30 %s:00','1899-12-30 %s:00')",
                 holder, line, firstDay.c_str(), lastDay.c_str(), begin.c_str(), end.c_str()));
}

int PatrolDb::punch(int holder, int controller, const std::string& moment, int xjdeal) {
  exec(strprintf("insert into MJ_RECORD_SKSJ(gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,flag,xjdeal) "
                 "values(%d,'%d','%s',%d,1,1,1,0,0,0,%d)",
                 holder, 1000 + holder, moment.c_str(), controller, xjdeal));
  return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

int PatrolDb::xjdeal(int bh) { return scalarInt(strprintf("select xjdeal from MJ_RECORD_SKSJ where bh=%d", bh)); }

int PatrolDb::resultCount() { return scalarInt("select count(*) from XJ_RESULT"); }

std::vector<ResultRow> PatrolDb::results(int holder) {
  std::vector<ResultRow> rows;
  sqlite3_stmt* st = nullptr;
  const std::string sql = strprintf(
      "select gzbhid,begindate,begintime,endtime,realtime,lineid,mjjbh,linelistid,result from XJ_RESULT "
      "where gzbhid=%d order by begindate,begintime,linelistid",
      holder);
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db_);
    return rows;
  }
  auto text = [&](int column) {
    const unsigned char* t = sqlite3_column_text(st, column);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    ResultRow r;
    r.holder = sqlite3_column_int(st, 0);
    r.begindate = text(1);
    r.begintime = text(2);
    r.endtime = text(3);
    r.realtime = text(4);
    r.lineid = sqlite3_column_int(st, 5);
    r.mjjbh = sqlite3_column_int(st, 6);
    r.linelistid = sqlite3_column_int(st, 7);
    r.result = sqlite3_column_int(st, 8);
    rows.push_back(r);
  }
  sqlite3_finalize(st);
  return rows;
}

std::string localNowText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace patrol_test
