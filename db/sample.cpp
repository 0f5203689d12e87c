/*
 * Fills a database with a fixed sample by running one literal insert statement after another
 * through Execute, so any failing statement throws and stops the fill. The generators run in a set
 * order: controllers and doors, time scales, holidays and door groups, employees and their card
 * assignments, attendance settings, the patrol setup, and optionally punches. The later steps
 * reuse the employee list and the door keys the earlier ones produce. All randomness comes from
 * one seeded generator that is shared across the steps, in call order, so the same options give
 * the same rows.
 */
#include "db/sample.h"

#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#include "db/oledb2.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "platform/common/strprintf.h"
#include "platform/dataaccess/jet_datetime.h"

namespace zentu::db {
namespace {

using dataaccess::JetDateTime;

// A small fixed generator, so the sample does not depend on the standard
// library's distributions.
class Random {
 public:
  // A zero seed becomes 1 because xorshift maps a zero state to zero forever, and every later draw
  // would be 0.
  explicit Random(uint32_t seed) : state_(seed ? seed : 1) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // n must be positive, because n = 0 divides by zero. below(7) gives 0..6.
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

struct Controller {
  int key;
  int coding;
  int protocol;
  const char* name;
  const char* clientIp;
  int comport;
};

// The controllers of the sample. The protocol 1 row is never selected by the
// synchronisation engine.
const Controller kControllers[] = {
    {1, 10001, 2, "办公楼 UDP", "127.0.0.1", 0},
    {2, 10002, 3, "车间 串口", "", 0},
    {3, 10009, 1, "停用", "127.0.0.1", 0},
};
// Door keys are numbered globally from this count: controller 1 holds keys 1–4, controller 2 holds
// 5–8 and controller 3 holds 9–12. timeScalesHolidaysAndGroups repeats the same numbering.
const int kDoorsPerController = 4;

const char* kSurnames[] = {"张", "李", "王", "赵", "钱", "孙", "周", "吴", "郑", "陈"};
const char* kGivenNames[] = {"三", "四", "五", "六", "小红", "大明", "伟", "芳", "娜", "强"};
const char* kLatinNames[] = {"Sean O'Brien", "Anna Smith", "Li Wei", "Maria Garcia"};

struct Department {
  int id;
  const char* name;
};
const Department kDepartments[] = {{1, "行政部"}, {2, "生产部"}, {3, "保安部"}};

std::string dayText(const JetDateTime& first, int offset) {
  // The date is formatted as YYYY-MM-DD, so callers can place it between # marks as a Jet date
  // literal.
  JetDateTime d = *dataaccess::jetDateAdd("d", offset, first);
  return strprintf("%04d-%02d-%02d", d.year, d.month, d.day);
}

int weekday(const JetDateTime& first, int offset) {  // 0 Sunday .. 6 Saturday
  int64_t day = dataaccess::toSerialSeconds(*dataaccess::jetDateAdd("d", offset, first)) / 86400;
  // The +7 and second % keep the result in 0..6 even for a negative day number, where C++ % is
  // negative. For example, day -8 gives (-2 + 7) % 7 = 5.
  return static_cast<int>(((day + 6) % 7 + 7) % 7);
}

// Expects minutes from 0 to 1439. The callers here pass at most 17*60 + 19 + 20 = 1059.
std::string hhmm(int minutes) { return strprintf("%02d:%02d", minutes / 60, minutes % 60); }

class Writer {
 public:
  explicit Writer(oledb2::CADODatabase& db) : db_(db) {}
  // Execute throws CADOException on failure and its bool is ignored, so an error propagates up to
  // generateSample.
  void run(const std::string& sql) { db_.Execute(sql); }

 private:
  oledb2::CADODatabase& db_;
};

void controllersAndDoors(Writer& w) {
  // Counts across all controllers rather than restarting at each one, which gives door keys 1..12.
  // The key is also written into addd.
  int doorKey = 0;
  for (const Controller& c : kControllers) {
    w.run(strprintf(
        "insert into MJ_HARDWARE_MJKZQCS(mjkzqbh,coding,mc,protocol,client_ip,server_ip,mask,gateway,port,comport,"
        "combaud,serverdns,update_time,it_pass,xm,mode8,date8,keyb,sendpara,bold,fangqf,addd) values(%d,%d,'%s',%d,"
        "'%s','%s','255.255.255.0','127.0.0.1',8839,%d,9600,'%s',0,'0','%s',0,0,0,0,0,0,1)",
        c.key, c.coding, sqlText(c.name).c_str(), c.protocol, c.clientIp, c.protocol == 3 ? "" : "127.0.0.1",
        c.comport, std::string(40, '0').c_str(), "5A454E54550000000000"));
    for (int door = 1; door <= kDoorsPerController; ++door) {
      ++doorKey;
      w.run(strprintf(
          "insert into MJ_HARDWARE_MJJCS(mjjbh,mjkzqbh,mjjjh,mjjwz,forkq,addd,khmm,mcsy,kmys,time8,mjjcjlx,wjdt,cjlx,"
          "out1_syzt,out1_cfys,out2_syzt,out2_cfys,syqk,[function],bianhao,readertype,readerfc,husuo,input1,input2,"
          "liandong1,liandong2,onecard,xpass) values(%d,%d,%d,'%s',%d,%d,0,0,3,5,0,0,0,0,0,0,0,0,'0','1','0','0','0',"
          "'0','0','0','0','0','0')",
          doorKey, c.key, door, sqlText(strprintf("%s %d号门", c.name, door)).c_str(), door <= 2 ? 1 : 0, doorKey));
    }
  }
  // Doors 5 and 6 were removed from the controllers once.
  w.run("insert into MJ_HARDWARE_MJJCS_DELE(id,mjjjh,dele) values(1,5,1)");
  w.run("insert into MJ_HARDWARE_MJJCS_DELE(id,mjjjh,dele) values(2,6,2)");
}

void timeScalesHolidaysAndGroups(Writer& w, const JetDateTime& first) {
  // Each zh value is 96 characters: an eight-character head followed by 88 zeros.
  std::string allDay = "00002359" + std::string(88, '0');
  std::string office = "08001800" + std::string(88, '0');
  w.run(strprintf("insert into MJ_HARDWARE_SJD(sjdbh,sjdmc,begin_date,end_date,zh,addd) values(1,'全天',#2026-01-01#,"
                  "#2030-12-31#,'%s',1)", allDay.c_str()));
  w.run(strprintf("insert into MJ_HARDWARE_SJD(sjdbh,sjdmc,begin_date,end_date,zh,addd) values(2,'工作时间',"
                  "#2026-01-01#,#2030-12-31#,'%s',2)", office.c_str()));
  w.run("insert into MJ_HARDWARE_SJD_DELE(id,sjdbh,dele) values(1,9,1)");

  struct Holiday {
    int bh;
    std::string day;
    const char* name;
  } holidays[] = {{2, "2026-01-01", "元旦"},
                  {3, "2026-05-01", "劳动节"},
                  {4, "2026-10-01", "国庆节"},
                  {5, dayText(first, 3), "公司活动日"}};
  // With the default first day 2026-03-02, the last holiday lands on 2026-03-05. bh starts at 2
  // because bh 1 is listed as deleted below.
  for (const Holiday& h : holidays)
    w.run(strprintf("insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values(%d,#%s#,'%s')", h.bh,
                    h.day.c_str(), sqlText(h.name).c_str()));
  w.run("insert into MJ_HARDWARE_RESTDAY_DELE(bh) values(1)");

  w.run("insert into MJ_HARDWARE_MJJZ(mjjzbh,mjjzmc) values(1,'全部门')");
  w.run("insert into MJ_HARDWARE_MJJZ(mjjzbh,mjjzmc) values(2,'一号门')");
  int id = 0;
  int doorKey = 0;
  // The loop only reproduces the door-key numbering of controllersAndDoors, so c is unused. Group
  // 1 gets every door with scale 1, and group 2 gets door 1 of each controller with scale 2,
  // interleaved: 12 + 3 = 15 rows.
  for (const Controller& c : kControllers) {
    (void)c;
    for (int door = 1; door <= kDoorsPerController; ++door) {
      ++doorKey;
      w.run(strprintf("insert into MJ_HARDWARE_SJZ(id,mjjzbh,mjjbh,sjdbh) values(%d,1,%d,1)", ++id, doorKey));
      if (door == 1)
        w.run(strprintf("insert into MJ_HARDWARE_SJZ(id,mjjzbh,mjjbh,sjdbh) values(%d,2,%d,2)", ++id, doorKey));
    }
  }
  w.run("insert into MJ_HARDWARE_SJZ_DELE(id,mjkzqbh,mjjjh,mjjzbh,dele) values(1,1,4,3,1)");
}

struct Employee {
  int id;
  std::string card;  // "0" without a card
  int department;    // 0 without one
};

std::vector<Employee> employees(Writer& w, const SampleOptions& o, Random& random) {
  std::vector<Employee> list;
  list.reserve(static_cast<size_t>(o.employees));
  for (int i = 1; i <= o.employees; ++i) {
    Employee e;
    e.id = i;
    // Employees whose number is a multiple of 25 have no card. Other cards fall in a separate band
    // of seven per employee: employee 1 gets 1000007..1000013 and employee 2 gets
    // 1000014..1000020. Cards therefore never repeat.
    e.card = i % 25 == 0 ? "0" : std::to_string(1000000u + static_cast<unsigned>(i) * 7u + random.below(7));
    // Multiples of 30 have no department. The rest cycle through ids 1, 2, 3. The lookup below
    // relies on each id equalling its array position plus 1.
    e.department = i % 30 == 0 ? 0 : kDepartments[(i - 1) % 3].id;
    // Employees with i % 9 == 4 take a Latin name, which may contain an apostrophe. For example, i
    // = 4 gets index 0 and i = 13 gets index 1.
    std::string name = i % 9 == 4 ? kLatinNames[(i / 9) % 4]
                                  : std::string(kSurnames[random.below(10)]) + kGivenNames[random.below(10)];
    w.run(strprintf("insert into SYS_EMPLOYEE(id,bh,xm,kh,pass,sjdbh,bm,bmid) values(%d,'E%05d','%s','%s','%d',%d,"
                    "'%s',%d)",
                    e.id, i, sqlText(name).c_str(), e.card.c_str(), i % 5 == 0 ? 1234 : 0, i % 2 + 1,
                    e.department ? kDepartments[e.department - 1].name : "", e.department));
    list.push_back(e);
  }
  // Card holders per controller, numbered by a growing add index per controller.
  for (const Controller& c : kControllers) {
    // Skips the protocol 1 controller, so only controllers 1 and 2 receive card rows.
    if (c.protocol < 2) continue;
    // Restarts for each controller, so each controller's first card gets addindex 1.
    int addIndex = 0;
    for (const Employee& e : list) {
      if (e.card == "0") continue;
      w.run(strprintf("insert into MJ_USER_MACHINE(cardNo,groupNo,addindex,machineId) values('%s',%d,%d,%d)",
                      e.card.c_str(), e.department == 3 ? 1 : 2, ++addIndex, c.key));
    }
    // Two cards removed earlier; the '0' row marks the newest deletion index.
    w.run(strprintf("insert into MJ_USER_MACHINE_DELE(cardNo,delIndex,machineId) values('99000001',1,%d)", c.key));
    w.run(strprintf("insert into MJ_USER_MACHINE_DELE(cardNo,delIndex,machineId) values('99000002',2,%d)", c.key));
    w.run(strprintf("insert into MJ_USER_MACHINE_DELE(cardNo,delIndex,machineId) values('0',2,%d)", c.key));
  }
  return list;
}

void attendanceSetup(Writer& w, const SampleOptions& o, const JetDateTime& first, const std::vector<Employee>& list) {
  w.run("insert into kaoq_zcb(id,ltime,ltime1,ktime1,etime,etime1,ktime2,atime,num,mbegintime,mendtime,abegintime,"
        "aendtime,begintime,endtime) values(1,5,30,0.5,5,30,0.5,30,4,'08:00','12:00','13:00','17:00','08:00','17:00')");
  w.run("insert into kaoq_dbsz(id,ltime,etime,xtime,atime,maxtime) values(1,5,5,30,30,240)");
  w.run("insert into KAOQ_DBBC(bcbh,bcmc,flag0,tb1,te1,tb2,te2,flag2,tb3,te3,flag3,tb4,te4,flag4,skcs) "
        "values(1,'早班',0,'08:00','12:00','13:00','17:00',0,'','',0,'','',0,4)");
  w.run("insert into KAOQ_DBBC(bcbh,bcmc,flag0,tb1,te1,tb2,te2,flag2,tb3,te3,flag3,tb4,te4,flag4,skcs) "
        "values(2,'中班',0,'14:00','22:00','','',0,'','',0,'','',0,2)");
  w.run("insert into KAOQ_DBBC(bcbh,bcmc,flag0,tb1,te1,tb2,te2,flag2,tb3,te3,flag3,tb4,te4,flag4,skcs) "
        "values(3,'加班',1,'18:00','21:00','','',0,'','',0,'','',0,2)");
  w.run("insert into KAOQ_DBBC(bcbh,bcmc,flag0,tb1,te1,tb2,te2,flag2,tb3,te3,flag3,tb4,te4,flag4,skcs) "
        "values(4,'三段班',0,'06:00','10:00','11:00','14:00',0,'15:00','18:00',1,'','',0,6)");
  // Production works shifts, no schedule on Sundays.
  for (const Employee& e : list) {
    // Only department 2 gets schedules. The shift (id + d) % 3 + 1 rotates daily through shifts
    // 1–3: for employee 2, day 0 gives 3 and day 1 gives 1. Shift 4 is never scheduled.
    if (e.department != 2) continue;
    for (int d = 0; d < o.days; ++d) {
      if (weekday(first, d) == 0) continue;
      w.run(strprintf("insert into KAOQ_DBPB(bcbh,gzbhid,ftime) values(%d,%d,#%s#)", (e.id + d) % 3 + 1, e.id,
                      dayText(first, d).c_str()));
    }
  }
  for (const Employee& e : list) {
    // The day guards keep leave inside the period. Employee 30 matches both rules and gets leave
    // on day 0 and on day 1.
    if (e.id % 10 == 0 && o.days > 0)
      w.run(strprintf("insert into KAOQ_QJCC(gzbhid,date8,lb,time8,end_time8) values(%d,#%s#,'事假','08:00','12:00')",
                      e.id, dayText(first, 0).c_str()));
    if (e.id % 15 == 0 && o.days > 1)
      w.run(strprintf("insert into KAOQ_QJCC(gzbhid,date8,lb,time8,end_time8) values(%d,#%s#,'病假','13:00','17:00')",
                      e.id, dayText(first, 1).c_str()));
  }
}

void patrolSetup(Writer& w, const SampleOptions& o, const JetDateTime& first, const std::vector<Employee>& list) {
  w.run("insert into XJ_CONFIG(id,OnTime,LostTime) values(1,5,30)");
  w.run("insert into XJ_LINE(id,mc,type) values(1,'夜间巡逻',0)");
  w.run("insert into XJ_LINE(id,mc,type) values(2,'白天巡查',1)");
  // Line 1 visits doors 1, 2, 3 of the UDP controller 5, 10 and 5 minutes apart;
  // line 2 doors 5 and 6 of the serial controller within its period.
  w.run("insert into XJ_LINELIST(id,lineid,mjjbh,timeout) values(1,1,1,5)");
  w.run("insert into XJ_LINELIST(id,lineid,mjjbh,timeout) values(2,1,2,10)");
  w.run("insert into XJ_LINELIST(id,lineid,mjjbh,timeout) values(3,1,3,5)");
  w.run("insert into XJ_LINELIST(id,lineid,mjjbh,timeout) values(4,2,5,0)");
  w.run("insert into XJ_LINELIST(id,lineid,mjjbh,timeout) values(5,2,6,0)");
  // With no days, the lines exist but no patrol users or tasks are written.
  if (o.days <= 0) return;
  std::string firstDay = dayText(first, 0), lastDay = dayText(first, o.days - 1);
  for (const Employee& e : list) {
    // Patrol users are department 3 card holders. With days = 1, firstDay and lastDay are the same
    // date.
    if (e.department != 3 || e.card == "0") continue;
    w.run(strprintf("insert into XJ_USER(gzbhid) values(%d)", e.id));
    w.run(strprintf("insert into XJ_TASK(gzbhid,lineid,begindate,begintime,enddate,endtime) "
                    "values(%d,1,#%s#,#08:00:00#,#%s#,#09:00:00#)", e.id, firstDay.c_str(), lastDay.c_str()));
    w.run(strprintf("insert into XJ_TASK(gzbhid,lineid,begindate,begintime,enddate,endtime) "
                    "values(%d,2,#%s#,#14:00:00#,#%s#,#16:00:00#)", e.id, firstDay.c_str(), lastDay.c_str()));
    // The last day is free of patrol.
    w.run(strprintf("insert into XJ_TASK(gzbhid,lineid,begindate,begintime,enddate,endtime) "
                    "values(%d,0,#%s#,#00:00:00#,#%s#,#23:59:00#)", e.id, lastDay.c_str(), lastDay.c_str()));
  }
}

// Four punches a working day at the UDP controller's attendance door, mostly on
// time; patrol users also swipe at the checkpoints of line 1.
void punches(Writer& w, const SampleOptions& o, const JetDateTime& first, const std::vector<Employee>& list,
             Random& random) {
  const int planned[] = {8 * 60, 12 * 60, 13 * 60, 17 * 60};
  for (int d = 0; d < o.days; ++d) {
    // Sundays get no punches. Every card holder punches, including those without a department.
    if (weekday(first, d) == 0) continue;
    std::string day = dayText(first, d);
    for (const Employee& e : list) {
      if (e.card == "0") continue;
      for (int k = 0; k < 4; ++k) {
        // Even k (clock-ins) gives -12..7 and odd k gives 0..19. A late draw adds 20, so the first
        // punch of the day ranges from 07:48 to 08:27.
        int jitter = random.below(20) - (k % 2 == 0 ? 12 : 0);  // clock-ins early, clock-outs late
        if (random.below(20) == 0) jitter += 20;                // now and then someone is late
        // coding 10001 is controller 1's coding.
        w.run(strprintf("insert into KAOQ_SKSJ(gzkh,date8,time8,type,coding) values('%s',#%s#,'%s',1,10001)",
                        e.card.c_str(), day.c_str(), hhmm(planned[k] + jitter).c_str()));
      }
      if (e.department == 3) {
        const int expected[] = {8 * 60 + 5, 8 * 60 + 15, 8 * 60 + 20};
        for (int k = 0; k < 3; ++k) {
          int minute = expected[k] + random.below(7) - 3;
          w.run(strprintf("insert into MJ_RECORD_SKSJ(gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,flag) "
                          "values(%d,'%s',#%s %s:%02d#,%d,%d,1,10001,0,0,0)",
                          e.id, e.card.c_str(), day.c_str(), hhmm(minute).c_str(), random.below(60), k + 1, k + 1));
        }
      }
    }
  }
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

void generateSample(oledb2::CADODatabase& database, const SampleOptions& options) {
  auto first = dataaccess::parseJetDateTime(options.firstDay);
  // Checked before any statement runs, so a bad first day leaves the database untouched.
  if (!first) throw std::invalid_argument("sample first day is not a date: " + options.firstDay);
  Writer w(database);
  Random random(options.seed);
  auto fill = [&] {
    controllersAndDoors(w);
    timeScalesHolidaysAndGroups(w, *first);
    std::vector<Employee> list = employees(w, options, random);
    attendanceSetup(w, options, *first, list);
    patrolSetup(w, options, *first, list);
    if (options.punches) punches(w, options, *first, list, random);
  };
  // Inside the caller's transaction, the sample goes with it (zentu-db init
  // writes the schema and the sample as one).
  if (database.InTransaction()) {
    // The caller's commit or rollback covers these rows, so no transaction is opened here.
    fill();
    return;
  }
  // Otherwise one transaction of its own: tens of thousands of rows in one go.
  w.run("begin");
  try {
    fill();
  } catch (...) {
    // A failing rollback is swallowed so that the original error is the one rethrown.
    try {
      w.run("rollback");
    } catch (...) {
    }
    throw;
  }
  w.run("commit");
}

void generateSample(const std::string& path, const SampleOptions& options) {
  // A missing file gets the reference schema first. A connection string is assumed to name a
  // database that already holds it.
  if (!isConnectionString(path) && !fileExists(path)) createSchema(path);
  oledb2::CADODatabase database;
  // Open throws CADOException when the database cannot be opened, so no fill is attempted.
  database.Open(connectionStringFor(path));
  generateSample(database, options);
}

}  // namespace zentu::db
