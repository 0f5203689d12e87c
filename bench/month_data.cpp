/*
 * Fills a month of attendance or patrol data by handing each INSERT statement, in order, to the
 * caller's callback, so the same rows can be written into whichever database that callback
 * targets. Each generator seeds its own Mersenne Twister with a fixed value, so two calls with the
 * same shape issue identical statements and return the same punch count. That is what lets two
 * databases filled separately be compared row for row. Transactions are left to the caller, and
 * both functions return only the number of punch rows they inserted.
 */
#include "bench/month_data.h"

#include <random>
#include <vector>

#include "platform/common/strprintf.h"

namespace zentu::bench {
namespace {

// Formats minutes since midnight as HH:MM, e.g. 475 gives "07:55"; nothing wraps, so the callers
// keep their minutes within one day.
std::string hhmm(int minutes) { return strprintf("%02d:%02d", minutes / 60, minutes % 60); }

}  // namespace

int generateAttendanceMonth(const ExecuteSql& exec, const AttendanceMonth& shape) {
  exec("insert into kaoq_zcb(ltime,ltime1,ktime1,etime,etime1,ktime2,atime,num,mbegintime,mendtime,abegintime,"
       "aendtime,begintime,endtime) values(5,30,0.5,5,30,0.5,30,4,'08:00','12:00','13:00','17:00','08:00','17:00')");
  exec("insert into kaoq_dbsz(ltime,etime,xtime,atime,maxtime) values(5,5,30,30,240)");
  // Shift numbers 1 to 3 defined here are the only values the schedule at the employee loop refers
  // to.
  exec("insert into KAOQ_DBBC(bcbh,flag0,tb1,te1,skcs) values(1,0,'08:00','17:00',2)");
  exec("insert into KAOQ_DBBC(bcbh,flag0,tb1,te1,tb2,te2,flag2,skcs) values(2,0,'08:00','12:00','13:00','17:00',0,4)");
  exec("insert into KAOQ_DBBC(bcbh,flag0,tb1,te1,skcs) values(3,1,'18:00','22:00',2)");
  exec("insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values(1,'2024-03-08 00:00:00','holiday')");

  // The fixed seed makes every call produce the same month.
  std::mt19937 random(20240301);
  // Draws uniformly from minute-spread to minute+spread inclusive, e.g. around(475, 20) lies in
  // 455..495, 07:35 to 08:15.
  auto around = [&](int minute, int spread) { return minute + std::uniform_int_distribution<int>(-spread, spread)(random); };
  int punches = 0;
  for (int e = 1; e <= shape.employees; ++e) {
    // The card number 10000+e is written again as gzkh on each punch, which is what ties punches
    // to the employee; bmid 1+e%5 spreads employees over departments 1 to 5.
    exec(strprintf("insert into SYS_EMPLOYEE(id,kh,bh,xm,bmid) values(%d,'%d','E%d','n%d',%d)", e, 10000 + e, e, e,
                   1 + e % 5));
    for (int day = 1; day <= shape.days; ++day) {
      const std::string date = strprintf("2024-03-%02d 00:00:00", day);
      // Rotates shifts day by day and offsets neighbouring employees: employee 1 gets shift 3, 1,
      // 2 on days 1, 2, 3.
      exec(strprintf("insert into KAOQ_DBPB(bcbh,gzbhid,ftime) values(%d,%d,'%s')", 1 + (e + day) % 3, e, date.c_str()));
      // About one employee-day in forty gets a leave entry.
      if (random() % 40 == 0)
        exec(strprintf("insert into KAOQ_QJCC(gzbhid,date8,lb,time8,end_time8) values(%d,'%s','leave','07:00','12:30')",
                       e, date.c_str()));
      // The pushed ranges do not overlap (morning up to 08:15, lunch 11:55–12:15 and 12:45–13:05,
      // evening 16:35–17:35, overtime 18:30–19:30 and 20:30–21:30), so each day's punches come out
      // in time order.
      std::vector<int> times;
      if (random() % 12 != 0) times.push_back(around(7 * 60 + 55, 20));
      if (random() % 3 == 0) times.push_back(around(12 * 60 + 5, 10)), times.push_back(around(12 * 60 + 55, 10));
      if (random() % 12 != 0) times.push_back(around(17 * 60 + 5, 30));
      if (random() % 5 == 0) times.push_back(around(19 * 60, 30)), times.push_back(around(21 * 60, 30));
      for (int t : times) {
        exec(strprintf("insert into KAOQ_SKSJ(gzkh,date8,time8,type,coding,picfile) values('%d','%s','%s',1,7,'')",
                       10000 + e, date.c_str(), hhmm(t).c_str()));
        ++punches;
      }
    }
  }
  return punches;
}

// Uses the same seed as the attendance month but its own generator, so its month does not depend
// on whether attendance was generated first.
int generatePatrolMonth(const ExecuteSql& exec, const PatrolMonth& shape) {
  std::mt19937 random(20240301);
  exec("insert into XJ_CONFIG(OnTime,LostTime) values(5,30)");
  int checkpointId = 1;
  for (int line = 1; line <= shape.lines; ++line) {
    exec(strprintf("insert into XJ_LINE(id,type) values(%d,%d)", line, line % 3 == 0 ? 1 : 0));
    for (int k = 0; k < shape.checkpointsPerLine; ++k)
      exec(strprintf("insert into XJ_LINELIST(id,lineid,mjjbh,timeout) values(%d,%d,%d,%d)", checkpointId++, line,
                     100 + (line * 7 + k) % 50, 5 + k % 3 * 5));
  }
  int punches = 0;
  for (int user = 1; user <= shape.users; ++user) {
    const int line = 1 + (user - 1) % shape.lines;
    // Start hours range over 6 to 19, and each task window runs from that hour to half past the
    // next.
    const int beginHour = 6 + user % 14;
    exec(strprintf("insert into SYS_EMPLOYEE(id,kh,xm,bmid) values(%d,'%d','guard %d',%d)", user, 50000 + user, user,
                   1 + user % 5));
    exec(strprintf("insert into XJ_USER(gzbhid) values(%d)", user));
    exec(strprintf("insert into XJ_TASK(gzbhid,lineid,begindate,enddate,begintime,endtime) values(%d,%d,"
                   "'2024-03-01 00:00:00','2024-03-31 00:00:00','1899-12-30 %02d:00:00','1899-12-30 %02d:30:00')",
                   user, line, beginHour, beginHour + 1));
    for (int day = 1; day <= shape.days; ++day) {
      int minute = beginHour * 60;
      for (int k = 0; k < shape.checkpointsPerLine; ++k) {
        // Expected times accumulate: for user 1, starting at 7, checkpoints fall at 07:05, 07:15,
        // 07:30, 07:35, 07:45.
        minute += 5 + k % 3 * 5;
        // One checkpoint in ten gets no visit; otherwise one, and two when the extra draw is
        // divisible by seven, since the bool adds 1.
        const int visits = std::uniform_int_distribution<int>(0, 9)(random) == 0 ? 0 : 1 + (random() % 7 == 0);
        for (int v = 0; v < visits; ++v) {
          const int at = minute + std::uniform_int_distribution<int>(-40, 40)(random);
          const int second = std::uniform_int_distribution<int>(0, 59)(random);
          exec(strprintf("insert into MJ_RECORD_SKSJ(gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,flag,"
                         "xjdeal) values(%d,'%d','2024-03-%02d %02d:%02d:%02d',%d,1,1,1,0,0,0,0)",
                         user, 50000 + user, day, at / 60, at % 60, second, 100 + (line * 7 + k) % 50));
          ++punches;
        }
      }
    }
  }
  return punches;
}

}  // namespace zentu::bench
