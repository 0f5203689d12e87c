// Every statement the engines and tools send, built from its exact format with
// sample values, runs against the reference schema filled with the sample.
// Where the sample fixes the answer, the number of rows is checked too.
#include <gtest/gtest.h>

#include "db/oledb2.h"
#include "db/sample.h"
#include "db/sql_text.h"
#include "db/testing/temp_database.h"
#include "platform/common/strprintf.h"

namespace {

using namespace oledb2;
using zentu::strprintf;

// One statement to run, and whether its result is read as rows or as a count of changed rows.
struct Statement {
  std::string sql;
  bool query;
  long rows;  // rows returned or changed; -1 when the sample leaves it open
};

// query and exec leave rows at -1 unless a count is given, and runAll skips the count check for
// -1.
Statement query(std::string sql, long rows = -1) { return {std::move(sql), true, rows}; }
Statement exec(std::string sql, long rows = -1) { return {std::move(sql), false, rows}; }

// Each test gets a fresh database filled with a 12-employee sample including punches, so the
// counts below assume that sample.
class Statements : public ::testing::Test {
 protected:
  void SetUp() override {
    zentu::db::SampleOptions options;
    options.employees = 12;
    options.punches = true;
    zentu::db::generateSample(temp_.path(), options);
    ASSERT_TRUE(db_.Open(temp_.connectionString()));
    CADORecordset rs(&db_);
    // Employee 3's card number is read once here; the tests use it in the statements they build.
    rs.Open("select kh from SYS_EMPLOYEE where id=3");
    rs.FieldValue("kh", card_);
  }

  // ASSERT_TRUE inside this helper returns from runAll only, so a failed Open or Execute skips the
  // remaining statements. A CADOException is recorded as a failure and the loop moves on to the
  // next statement.
  void runAll(const std::vector<Statement>& statements) {
    CADORecordset rs(&db_);
    for (const Statement& s : statements) {
      SCOPED_TRACE(s.sql);
      try {
        if (s.query) {
          ASSERT_TRUE(rs.Open(s.sql));
          if (s.rows >= 0) {
            EXPECT_EQ(static_cast<long>(rs.CountRecords()), s.rows);
          }
          // Every column of every row reads as text.
          for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string text;
            // Columns are probed up to index 39. The first index that throws ends the row, so
            // wider results are checked only up to 40 columns.
            for (int i = 0; i < 40; ++i) {
              FieldVariant v;
              try {
                // Each column is read once as a variant to find where the row ends, then again as
                // text to check the text conversion.
                rs.FieldValue(i, v);
              } catch (const CADOException&) {
                break;
              }
              rs.FieldValue(i, text);
            }
          }
          rs.Close();
        } else {
          // For a write, GetRecordsAffected gives the number of rows changed, which is compared
          // when rows is not -1.
          ASSERT_TRUE(db_.Execute(s.sql));
          if (s.rows >= 0) {
            EXPECT_EQ(db_.GetRecordsAffected(), s.rows);
          }
        }
      } catch (const CADOException& e) {
        ADD_FAILURE() << e.GetErrorMessage();
      }
    }
  }

  zentu::db::testing::TempDatabase temp_;
  CADODatabase db_;
  std::string card_;  // employee 3: a patrol user with a card
};

TEST_F(Statements, SynchronisationAndCollection) {
  const int coding = 10001, key = 1;
  // stoul throws if the stored card is not numeric, failing the test at this line.
  const unsigned card = static_cast<unsigned>(std::stoul(card_));
  const char* time = "2026-03-05 08:07:09";
  // The quoted place is prepared once and then put between quotes in the event insert.
  std::string place = zentu::db::sqlText("O'Brien's door");
  // The expected counts come from the sample with coding 10001 and controller key 1. For example,
  // 12 card holders match addindex > 0 and the full controller table holds 3 rows.
  runAll({
      query(strprintf("select mjkzqbh,client_ip,server_ip,port, protocol,comport, combaud from MJ_HARDWARE_MJKZQCS "
                      "where coding=%d and protocol>1", coding), 1),
      query(strprintf("select mjkzqbh,client_ip,server_ip,port, protocol,comport, combaud from MJ_HARDWARE_MJKZQCS "
                      "where coding=%d and protocol>1", 10009), 0),
      exec(strprintf("update MJ_HARDWARE_MJKZQCS set add%d=0,dele%d=0 where coding=%d", 1, 1, coding), 1),
      query(strprintf("select top 1 * from MJ_HARDWARE_MJKZQCS where coding=%d and addd>%u order by addd desc", coding,
                      0u), 1),
      exec(strprintf("update MJ_HARDWARE_MJKZQCS set add3=%u,dele3=%u where coding=%d", 1u, 0u, coding), 1),
      query(strprintf("SELECT cardNo, delIndex from MJ_USER_MACHINE_DELE WHERE delIndex>%d  and machineId=%d and "
                      "cardNo<>'0' ORDER BY delIndex", 0, key), 2),
      query(strprintf("SELECT delIndex FROM MJ_USER_MACHINE_DELE where cardNo='0' and machineId=%d", key), 1),
      query(strprintf("SELECT a.id, a.kh, a.pass, b.groupNo, a.sjdbh, b.addindex, a.xm, a.bh, a.bm FROM SYS_EMPLOYEE as "
                      "a,MJ_USER_MACHINE as b WHERE b.cardNo=a.kh and b.cardNo<>'0' and b.addindex>%d  and "
                      "b.machineId=%d ORDER BY b.addindex", 0, key), 12),
      query(strprintf("select mjjjh,clng(dele) as delindex from MJ_HARDWARE_MJJCS_DELE where dele>%u order by dele", 0u), 2),
      query("select clng(delindex) from (select max(dele) as delindex from MJ_HARDWARE_MJJCS_DELE) as a where delindex "
            "is not null", 1),
      query(strprintf("select * from MJ_HARDWARE_MJJCS where mjkzqbh=(select mjkzqbh from MJ_HARDWARE_MJKZQCS where "
                      "coding=%d) and [addd]>%u order by [addd]", coding, 0u), 4),
      query(strprintf("select * from mj_hardware_mjjz_dele_view where coding=%d and dele>%u order by dele", coding, 0u), 1),
      query(strprintf("select max(dele) from mj_hardware_mjjz_dele_view where coding=%d", coding), 1),
      query(strprintf("select [mjjzbh], [mjjjh], [sjdbh], [id] from mj_hardware_sjz_view where [id]>%u and coding=%d "
                      "order by [id]", 0u, coding), 5),
      query(strprintf("select sjdbh,cdbl(dele) as delindex from MJ_HARDWARE_SJD_DELE where dele>%u order by dele", 0u), 1),
      query("select clng(delindex) from (select max(dele) as delindex from MJ_HARDWARE_SJD_DELE) as a where delindex "
            "is not null", 1),
      query(strprintf("select sjdbh,begin_date,end_date,zh,cdbl(addd) as addindex from MJ_HARDWARE_SJD where sjdbh>0 "
                      "and [addd]>%u order by [addd]", 0u), 2),
      query(strprintf("select clng(bh) as delindex from MJ_HARDWARE_RESTDAY_DELE where bh>%u order by bh", 0u), 1),
      query("select clng(delindex) from (select max(bh) as delindex from MJ_HARDWARE_RESTDAY_DELE) where delindex is "
            "not null", 1),
      query(strprintf("select clng(bh) as addindex,begin_date from MJ_HARDWARE_RESTDAY where [bh]>%u order by [bh]", 0u), 4),
      exec(strprintf("update MJ_HARDWARE_MJKZQCS set add1=%u,dele1=%u where coding=%d", 4294967295u, 2u, coding), 1),
      exec(strprintf("update MJ_HARDWARE_MJKZQCS set add2=%u,dele2=%u where coding=%d", 4u, 2u, coding), 1),
      exec(strprintf("update MJ_HARDWARE_MJKZQCS set add4=%u,dele4=%u where coding=%d", 5u, 1u, coding), 1),
      exec(strprintf("update MJ_HARDWARE_MJKZQCS set add5=%u,dele5=%u where coding=%d", 2u, 1u, coding), 1),
      exec(strprintf("update MJ_HARDWARE_MJKZQCS set add6=%u,dele6=%u where coding=%d", 5u, 1u, coding), 1),
      query(strprintf("select mjkzqbh from MJ_HARDWARE_MJKZQCS where coding=%d", coding), 1),
      query(strprintf("select mjjbh,mjjwz from MJ_HARDWARE_MJJCS where mjkzqbh=%d and mjjjh=%d", key, 1), 1),
      exec(strprintf("insert into %s(sjlx,begin_time,mjjjh,mjkzqbh,place,opentype,mjjbh,coding,dispose,cancel) "
                     "values(%d,#%s#,%d,%d,'%s',%d,%d,%d,0,0)", "MJ_RECORD_EVENT", 13, time, 1, key, place.c_str(), 0,
                     1, coding), 1),
      query(strprintf("select id from SYS_EMPLOYEE where kh='%d'", static_cast<int>(card)), 1),
      query(strprintf("select mjjbh,forkq from MJ_HARDWARE_MJJCS where mjkzqbh=%d and mjjjh=%d", key, 1), 1),
      exec(strprintf("insert into MJ_RECORD_SKSJ(gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,flag) "
                     "values(%d,'%u',#%s#,%d,%d,%d,%d,%d,%d,%d)", 3, card, time, 1, 1, key, coding, 1, 0, 0), 1),
      exec(strprintf("insert into MJ_RECORD_SKSJ(gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,flag) "
                     "values(%d,'%u',#%s#,%d,%d,%d,%d,%d,%d,%d)", 0, 2147483648u, "2026-3-5 8:7:9", 0, 9, key, coding,
                     1, 0, 2), 1),
      exec(strprintf("insert into KAOQ_SKSJ(gzkh,date8,time8,type,coding) values('%u',#%s#,'%s',%d,%d)", card,
                     "2026-03-05", "08:07", 1, coding), 1),
      query("select * from MJ_HARDWARE_MJKZQCS", 3),
      query(strprintf("select * from MJ_HARDWARE_MJKZQCS where coding=%s", "10001"), 1),
  });
  // The swipe's date constant in its unpadded form lands in the canonical form.
  CADORecordset rs(&db_);
  // Two swipes carry the same moment, one written with a padded date constant and one with an
  // unpadded one. Both match the padded constant, so the count is 2.
  rs.Open(strprintf("select card from MJ_RECORD_SKSJ where date_time=#%s#", time));
  EXPECT_EQ(rs.CountRecords(), 2u);
  unsigned long add1 = 0;
  // add1 was set to 4294967295, which must read back whole into an unsigned long.
  rs.Open("select add1 from MJ_HARDWARE_MJKZQCS where coding=10001");
  rs.FieldValue("add1", add1);
  EXPECT_EQ(add1, 4294967295UL);
}

TEST_F(Statements, Attendance) {
  const int id = 3;
  const char* day = "2026-03-03";
  // The card text goes through sqlText because every statement below puts it between quotes.
  std::string card = zentu::db::sqlText(card_);
  // The filters are appended piece by piece, the way they are combined into one employee query.
  std::string employees = std::string("select * from SYS_EMPLOYEE where bmid>0 ") +
                          strprintf(" and bh='%s'", "E00003") + strprintf(" and kh='%s'", card.c_str()) +
                          strprintf(" and bmid=%d", 3);
  // Statements run in order against shared state. The rows moved from KAOQ_SKSJ with id <= 24 are
  // then deleted, so the second copy with id <= 100000 takes only rows above 24. Reset counts such
  // as the 24 rows set back to deal=0 depend on what earlier statements left.
  runAll({
      query("select max(id) from KAOQ_SKSJ", 1),
      exec(strprintf("insert into KAOQ_DATA(gzkh,date8,time8,type,coding,auto,deal,picfile) select gzkh,date8,time8,"
                     "type,coding,1 as auto,0 as deal,picfile from KAOQ_SKSJ where id<=%d", 24)),
      exec(strprintf("delete from KAOQ_SKSJ where id<=%d", 24)),
      exec(strprintf("insert into KAOQ_DATA(gzkh,date8,time8,type,coding,auto,deal,picfile) select gzkh,date8,time8,"
                     "type,coding,1 as auto,0 as deal,picfile from KAOQ_SKSJ where id<=%d", 100000)),
      query(employees, 1),
      query("select ltime,ltime1,ktime1,etime,etime1,ktime2,atime,num,mbegintime,mendtime,abegintime,aendtime,"
            "begintime,endtime from kaoq_zcb", 1),
      query("select ltime,etime,xtime,atime,maxtime from kaoq_dbsz", 1),
      exec(strprintf("insert into kaoq_result(gzbhid,stime,isrest,restname) values(%d,#%s#,3,'%s')", id, day,
                     zentu::db::sqlText("公司活动日").c_str()), 1),
      exec(strprintf("delete from KAOQ_RESULT where gzbhid=%d and datediff('d',stime,#%s#)<=0 and "
                     "datediff('d',stime,#%s#)>=0", id, "2026-03-02", "2026-03-08"), 1),
      exec(strprintf("update KAOQ_DATA set deal=0 where gzkh='%s' and datediff('d',date8,#%s#)<=0 and "
                     "datediff('d',date8,#%s#)>=0", card.c_str(), "2026-03-02", "2026-03-08"), 24),
      query(strprintf("select rest_day_name from MJ_HARDWARE_RESTDAY where datediff('d',begin_date,#%s#)=0",
                      "2026-03-05"), 1),
      query(strprintf("select rest_day_name from MJ_HARDWARE_RESTDAY where datediff('d',begin_date,#%s#)=0", day), 0),
      exec(strprintf("insert into kaoq_result(gzbhid,stime,isrest,restname) values(%d,#%s#,1,'%s')", id, "2026-03-07",
                     "周六休息"), 1),
      exec(strprintf("insert into kaoq_result(gzbhid,stime,isrest,restname) values(%d,#%s#,2,'%s')", id, "2026-03-08",
                     "周日休息"), 1),
      query(strprintf("select top 1 deal,time8 from KAOQ_DATA where deal=0 and gzkh='%s' and date8=#%s# and "
                      "time8>'%s' and time8<='%s' order by time8", card.c_str(), day, "00:00", "08:30"), 1),
      exec(strprintf("update KAOQ_DATA set deal=1 where gzkh='%s' and date8=#%s# and time8<='%s'", card.c_str(), day,
                     "08:30"), 1),
      query(strprintf("select top 1 lb,time8,end_time8 from KAOQ_QJCC where gzbhid=%d and date8=#%s# and "
                      "time8<='%s' and end_time8>'%s'", 10, "2026-03-02", "08:05", "08:05"), 1),
      query(strprintf("select top 1 lb,time8,end_time8 from KAOQ_QJCC where gzbhid=%d and date8=#%s# and time8>'%s' "
                      "and time8<='%s' and end_time8>'%s' order by time8", id, day, "08:05", "08:30", "12:00"), 0),
      query(strprintf("select top 1 deal,time8 from KAOQ_DATA where deal=0 and gzkh='%s' and date8=#%s# and "
                      "time8>='%s' and time8<'%s' order by time8", card.c_str(), day, "11:55", "13:00"), -1),
      query(strprintf("select top 1 deal,time8 from KAOQ_DATA where deal=0 and gzkh='%s' and date8=#%s# and "
                      "time8<'%s' and time8>='%s' and time8>'%s' order by time8 desc", card.c_str(), day, "11:55",
                      "11:30", "08:00"), -1),
      query(strprintf("select top 1 lb,time8,end_time8 from KAOQ_QJCC where gzbhid=%d and date8=#%s# and "
                      "time8<'%s' and end_time8>='%s'", 10, "2026-03-02", "11:55", "11:55"), 1),
      query(strprintf("select top 1 lb,time8,end_time8 from KAOQ_QJCC where gzbhid=%d and date8=#%s# and "
                      "time8<'%s' and end_time8>='%s' order by end_time8 desc", 10, "2026-03-02", "11:30", "11:55"), 1),
      query(strprintf("select time8 from KAOQ_DATA where gzkh='%s' and date8=#%s# and time8>='%s' and "
                      "time8<='23:59' and deal=0 order by time8", card.c_str(), day, "17:30"), -1),
      exec(strprintf("update KAOQ_DATA set deal=1 where gzkh='%s' and date8=#%s# and time8>='%s' and "
                     "time8<='23:59'", card.c_str(), day, "17:30")),
      query("select top 1 * from kaoq_result", 1),
      query(strprintf("select bcbh from KAOQ_DBPB where gzbhid=%d and datediff('d',ftime,#%s#)=0", 2, day), 1),
      query(strprintf("select bcbh from KAOQ_DBPB where gzbhid=%d and datediff('d',ftime,#%s#)=0", 2, "2026-03-08"), 0),
      query(strprintf("select flag0,tb1,te1,'0' as flag1,tb2,te2,flag2,tb3,te3,flag3,tb4,te4,flag4,skcs from "
                      "KAOQ_DBBC where bcbh=%d", 1), 1),
  });
}

TEST_F(Statements, Patrol) {
  const int id = 3, door = 1, onTime = 5, lostTime = 30, line = 1, checkpoint = 1;
  const char* day = "2026-03-03";
  // The expected checkpoint time. With onTime 5 the first swipe query keeps swipes whose distance
  // in minutes is at most 5, that is 08:00 to 08:10, nearest first.
  std::string expected = std::string(day) + " 08:05:00";
  // Each window is worked from datediff('n',a,b) = b - a. At 08:25 a gap above 5 and up to 30
  // means 07:55 to just before 08:20, latest first. From 07:50 it means just after 07:55 to 08:20,
  // earliest first. The dateadd windows run 07:55 to 09:05, 08:00 to 08:25, and 08:00 to 08:25.
  runAll({
      query("select * from XJ_CONFIG", 1),
      query(std::string("select id from SYS_EMPLOYEE where kh<>'0' and id in(select gzbhid from XJ_USER)") +
                strprintf(" and id=%d", id) + strprintf(" and bmid=%d", 3), 1),
      exec(strprintf("update MJ_RECORD_SKSJ set xjdeal=0 where datediff('d',date_time,#%s#)=0", day), 12),
      exec(strprintf("delete from XJ_RESULT where gzbhid=%d and datediff('d',begindate,#%s#)=0", id, day), 0),
      query(strprintf("select lineid,begindate,begintime,enddate,endtime from XJ_TASK where gzbhid=%d and "
                      "datediff('d',begindate,#%s#)>=0 and datediff('d',enddate,#%s#)<=0 and lineid=0", id, day, day), 0),
      query(strprintf("select lineid,begindate,begintime,enddate,endtime from XJ_TASK where gzbhid=%d and "
                      "datediff('d',begindate,#%s#)>=0 and datediff('d',enddate,#%s#)<=0 and lineid=0", id,
                      "2026-03-08", "2026-03-08"), 1),
      exec(strprintf("insert into XJ_RESULT(gzbhid,begindate,begintime,realtime,lineid,mjjbh,result) "
                     "values(%d,#%s#,#%s#,now,0,%d,0)", id, "2026-03-08", "2026-03-08 00:00:00", 0), 1),
      query(strprintf("select lineid,begindate,begintime,enddate,endtime,datediff('n',begintime,endtime) as timecount "
                      "from XJ_TASK where gzbhid=%d and datediff('d',begindate,#%s#)>=0 and "
                      "datediff('d',enddate,#%s#)<=0 and lineid>0 order by begindate,begintime", id, day, day), 2),
      query(strprintf("select a.id,a.mjjbh,a.timeout,b.type from XJ_LINELIST as a,XJ_LINE as b where b.id=a.lineid "
                      "and a.lineid=%d order by a.id", line), 3),
      query(strprintf("select bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                      "abs(datediff('n',date_time,#%s#))<=%d and xjdeal=0 order by abs(datediff('n',date_time,#%s#))",
                      id, door, expected.c_str(), onTime, expected.c_str()), 1),
      query(strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                      "datediff('n',date_time,#%s#)>%d and xjdeal=0 and datediff('n',date_time,#%s#)<=%d order by "
                      "date_time desc", id, door, (std::string(day) + " 08:25:00").c_str(), onTime,
                      (std::string(day) + " 08:25:00").c_str(), lostTime), 1),
      query(strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                      "datediff('n',#%s#,date_time)>%d and xjdeal=0 and datediff('n',#%s#,date_time)<=%d order by "
                      "date_time", id, door, (std::string(day) + " 07:50:00").c_str(), onTime,
                      (std::string(day) + " 07:50:00").c_str(), lostTime), 1),
      exec(strprintf("update MJ_RECORD_SKSJ set xjdeal=1 where datediff('s',date_time,#%s#)>=0 and xjdeal=0",
                     (std::string(day) + " 08:09:00").c_str()), -1),
      exec(strprintf("insert into XJ_RESULT(gzbhid,begindate,begintime,realtime,lineid,mjjbh,linelistid,result) "
                     "values(%d,#%s#,#%s#,#%s#,%d,%d,%d,1)", id, day, expected.c_str(), expected.c_str(), line, door,
                     checkpoint), 1),
      exec(strprintf("insert into XJ_RESULT(gzbhid,begindate,begintime,realtime,lineid,mjjbh,linelistid,result) "
                     "values(%d,#%s#,#%s#,now,%d,%d,%d,4)", id, day, expected.c_str(), line, door, checkpoint), 1),
      query(strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                      "datediff('n',date_time,dateadd('n',-%d,#%s %s#))<=0 and "
                      "datediff('n',date_time,dateadd('n',%d,#%s %s#))>=0 and xjdeal=0 order by date_time",
                      id, 2, onTime, day, "08:00:00", onTime, day, "09:00:00"), 1),
      query(strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                      "datediff('n',date_time,dateadd('n',-%d,#%s %s#))>=0 and "
                      "datediff('n',date_time,dateadd('n',-%d,#%s %s#))<=0 and xjdeal=0 order by date_time desc",
                      id, 2, onTime, day, "08:30:00", lostTime, day, "08:30:00"), 1),
      query(strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                      "datediff('n',date_time,dateadd('n',%d,#%s %s#))<=0 and "
                      "datediff('n',date_time,dateadd('n',%d,#%s %s#))>=0 and xjdeal=0 order by date_time",
                      id, 2, onTime, day, "07:55:00", lostTime, day, "07:55:00"), 1),
      // A negative minute count makes "-%d" a double negation, not a comment:
      // the window from 08:25 to 08:15 is empty.
      query(strprintf("select top 1 bh,date_time from MJ_RECORD_SKSJ where gzbhid=%d and mjjbh=%d and "
                      "datediff('n',date_time,dateadd('n',-%d,#%s %s#))<=0 and "
                      "datediff('n',date_time,dateadd('n',%d,#%s %s#))>=0 and xjdeal=0 order by date_time",
                      id, 2, -5, day, "08:20:00", -5, day, "08:20:00"), 0),
      exec(strprintf("insert into XJ_RESULT(gzbhid,begindate,begintime,endtime,realtime,lineid,mjjbh,linelistid,result) "
                     "values(%d,#%s#,#%s %s#,#%s %s#,#%s#,%d,%d,%d,1)", id, day, day, "14:00:00", day, "16:00:00",
                     expected.c_str(), 2, 5, 4), 1),
      exec(strprintf("insert into XJ_RESULT(gzbhid,begindate,begintime,endtime,realtime,lineid,mjjbh,linelistid,result) "
                     "values(%d,#%s#,#%s %s#,#%s %s#,now,%d,%d,%d,4)", id, day, day, "14:00:00", day, "16:00:00", 2, 5,
                     4), 1),
  });
}

// Each text, the empty one included, must throw CADOException both when opened as a recordset and
// when executed, rather than returning false or crashing.
TEST_F(Statements, MalformedStatementsRaiseTheLayersException) {
  // The cases are a month out of range in a date constant, an open quote, datediff with too few
  // arguments or an unknown interval, dateadd on non-date text, and a cut-off subquery.
  const char* bad[] = {
      "select * from MJ_RECORD_SKSJ where date_time=#2026-13-01#",
      "select * from MJ_RECORD_SKSJ where card='unterminated",
      "select datediff('q',date_time) from MJ_RECORD_SKSJ",
      "select datediff('x',date_time,date_time) from MJ_RECORD_SKSJ",
      "select dateadd('n',1,'not a date') from MJ_RECORD_SKSJ",
      "select * from (select",
      "",
  };
  CADORecordset rs(&db_);
  for (const char* sql : bad) {
    EXPECT_THROW(rs.Open(sql), CADOException) << sql;
    EXPECT_THROW(db_.Execute(sql), CADOException) << sql;
  }
}

}  // namespace
