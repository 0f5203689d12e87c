/*
 * Sets up the site the integration tests run against. A Site owns a temporary database and one
 * open connection from construction to destruction; seed fills it, and number, rows and state read
 * it back. Jobs holds only a connection string and a controller port, so each job opens its own
 * connection and jobs can run on separate threads. ServedController loads a simulated controller
 * with records before it opens a loopback UDP port, then serves that port on its own thread until
 * it is destroyed.
 */
#include "integration/tests/site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "attendance/attendance_run.h"
#include "attendance/run_state.h"
#include "db/testing/query_rows.h"
#include "patrol/evaluation.h"
#include "platform/common/strprintf.h"
#include "platform/dataaccess/connection.h"
#include "sync/sync_jobs.h"

namespace zentu::integration {

Site::Site() : files_("clients") { database_.Open(files_.connectionString()); }

Site::~Site() { database_.Close(); }

void Site::exec(const std::string& sql) { database_.Execute(sql); }

void Site::runScript(const std::string& script) { database_.connection()->runScript(script); }

// Returns the first column of the first row, or 0 when the query returns no row, so a count on an
// empty table and a missing row look the same.
long Site::number(const std::string& sql) {
  oledb2::CADORecordset rs(&database_);
  rs.Open(sql);
  long value = 0;
  if (!rs.IsEOF()) rs.FieldValue(0, value);
  return value;
}

// Sorted so that rows from two sites can be compared whatever order the database returns them in.
std::vector<std::string> Site::rows(const std::string& sql) {
  std::vector<std::string> out = db::testing::queryRows(database_, sql);
  std::sort(out.begin(), out.end());
  return out;
}

void Site::seed() {
  exec("insert into kaoq_zcb(ltime,ltime1,ktime1,etime,etime1,ktime2,atime,num,mbegintime,mendtime,abegintime,"
       "aendtime,begintime,endtime) values(5,30,0.5,5,30,0.5,30,2,'08:00','12:00','13:00','17:00','08:00','17:00')");
  // Controller coding 101 on loopback; collect asks for this coding when it reads records.
  exec("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol,client_ip,server_ip) values(101,1,2,'127.0.0.1',"
       "'127.0.0.1')");
  // Door 200 on that controller; the test counts collected records by this door number.
  exec("insert into MJ_HARDWARE_MJJCS(mjjbh,mjkzqbh,mjjjh,forkq) values(200,1,1,1)");
  exec("insert into XJ_CONFIG(OnTime,LostTime) values(5,30)");
  exec("insert into XJ_LINE(id,type) values(1,0)");
  for (int k = 1; k <= 3; ++k)
    exec(strprintf("insert into XJ_LINELIST(id,lineid,mjjbh,timeout) values(%d,1,%d,10)", k, 100 + k));
  for (int id = 1; id <= kEmployees; ++id) {
    exec(strprintf("insert into SYS_EMPLOYEE(id,kh,bh,xm,bmid) values(%d,'%d','E%d','n%d',1)", id, 1000 + id, id, id));
    // Late when (id + day) % 5 == 0: on day 4, id 1 punches in at 08:20 and id 2 at 07:55.
    for (int day = 4; day <= 8; ++day) {
      // Some come late, some leave early, some forget to clock out.
      exec(strprintf("insert into KAOQ_SKSJ(gzkh,date8,time8,type,coding) values('%d',#2024-03-%02d#,'%s',1,7)",
                     1000 + id, day, (id + day) % 5 == 0 ? "08:20" : "07:55"));
      // There is no second punch when id * day is a multiple of 7, which means every day for ids 7
      // and 14 and day 7 for everyone.
      if ((id * day) % 7 != 0)
        exec(strprintf("insert into KAOQ_SKSJ(gzkh,date8,time8,type,coding) values('%d',#2024-03-%02d#,'%s',1,7)",
                       1000 + id, day, (id + day) % 4 == 0 ? "16:40" : "17:05"));
    }
    if (id > kPatrolUsers) continue;
    exec(strprintf("insert into XJ_USER(gzbhid) values(%d)", id));
    // Time fields carry the date 1899-12-30; the patrol run reads only their time of day, 09:00 to
    // 10:00.
    exec(strprintf("insert into XJ_TASK(gzbhid,lineid,begindate,enddate,begintime,endtime) values(%d,1,"
                   "#%s 00:00:00#,#%s 00:00:00#,#1899-12-30 09:00:00#,#1899-12-30 10:00:00#)",
                   id, kFirstDay, kLastDay));
    for (int day = 4; day <= 8; ++day)
      for (int k = 1; k <= 3; ++k) {
        if ((id + day + k) % 6 == 0) continue;  // a checkpoint missed now and then
        // The punch minute is 10k + (id % 3) * 4. For id 2 the first checkpoint's punch is at
        // 09:18, 8 minutes after its expected 09:10: that is beyond OnTime 5 but within LostTime
        // 30, so it scores as late.
        exec(strprintf("insert into MJ_RECORD_SKSJ(gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,flag,"
                       "xjdeal) values(%d,'%d',#2024-03-%02d 09:%02d:00#,%d,1,1,1,0,0,0,0)",
                       id, 1000 + id, day, 10 * k + (id % 3) * 4, 100 + k));
      }
  }
}

std::vector<std::string> Site::state() {
  std::vector<std::string> all;
  // Each row is prefixed with its label, so equal rows from different tables stay distinct and a
  // failure shows which table differs.
  auto add = [&](const char* name, const std::string& sql) {
    for (auto& row : rows(sql)) all.push_back(std::string(name) + ": " + row);
  };
  add("attendance", "select gzbhid,stime,isrest,num,sbsj1,sbzt1,xbsj1,xbzt1,sbsj2,sbzt2,xbsj2,xbzt2,cdfz,ztfz,jbfz,"
                    "kgts,kgcs,cdcs,ztcs,chuqing from kaoq_result");
  add("patrol", "select gzbhid,begindate,begintime,endtime,lineid,mjjbh,linelistid,result from XJ_RESULT");
  // A missed visit's time is when the run wrote it; a made visit's is its punch.
  add("visit", "select gzbhid,begindate,linelistid,realtime from XJ_RESULT where result not in (0,4)");
  add("swipe", "select gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,flag,xjdeal from MJ_RECORD_SKSJ");
  // A collected punch is either still waiting or imported, depending on
  // whether the attendance run came before or after it.
  add("punch", "select gzkh,date8,time8 from KAOQ_SKSJ");
  add("punch", "select gzkh,date8,time8 from KAOQ_DATA");
  add("employee", "select id,kh,xm,bmid from SYS_EMPLOYEE");
  add("permission", "select cardNo,groupNo,addindex,machineId from MJ_USER_MACHINE");
  // Sorted as a whole because the test compares two states with std::set_difference, which needs
  // sorted input.
  std::sort(all.begin(), all.end());
  return all;
}

// The controller's waiting records: every employee's swipes at the attendance door in February.
static void fillController(sim::ControllerModel& model) {
  // Record i gets card 1001 + i % 20, day 1 + i / 24, hour 7 + i % 10 and minute i % 60. So i = 25
  // gives card 1006 at 2024-02-02 12:25:00, and the 80 records fall on February 1 to 4.
  for (int i = 0; i < kCollected; ++i)
    model.pushRecord(1000 + 1 + i % kEmployees,
                     strprintf("2024-02-%02d %02d:%02d:00", 1 + i / 24 % 28, 7 + i % 10, i % 60), 1, 0);
}

// Starts a UDP record read from controller 101 and polls every 2 ms until progress stops running.
// State 1000 counts as done; any other state is returned as its number.
std::string Jobs::collect() {
  sync::JobBlock block;
  sync::EngineOptions options = sync::defaultOptions(sync::EngineKind::Udp);
  options.links = sync::productionLinks(port_, 0);
  sync::SyncEngine engine(block, options);
  engine.setConnectionString(connectionString_);
  if (!engine.ReadRecord(101, 1000)) return "not started";
  while (block.progress.running) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return block.progress.state == 1000 ? "done" : strprintf("state %d", static_cast<int>(block.progress.state));
}

std::string Jobs::attend() {
  using namespace attendance;
  const int16_t state = runAttendance(RunKind::FixedHours,
                                      makeRunParameters("", "", 1, kFirstDay, kLastDay, 0, connectionString_),
                                      languageStringsFor(RunKind::FixedHours));
  return state == attendance::state::kDone ? "done" : strprintf("state %d", static_cast<int>(state));
}

std::string Jobs::patrol() {
  patrol::RunParameters parameters;
  parameters.startDate = kFirstDay;
  parameters.endDate = kLastDay;
  parameters.connectionString = connectionString_;
  std::atomic<int32_t> state{0};
  const patrol::RunOutcome outcome = patrol::evaluatePatrol(parameters, state);
  return outcome == patrol::RunOutcome::Completed ? "done" : strprintf("outcome %d", static_cast<int>(outcome));
}

// Adds employees 501..650 with cards 9001..9150 in department 2, each followed by its permission
// row. No transaction is opened here, so these statements interleave with the other jobs' work.
std::string Jobs::manage() {
  try {
    oledb2::CADODatabase database;
    database.Open(connectionString_);
    for (int k = 1; k <= kNewEmployees; ++k) {
      database.Execute(strprintf("insert into SYS_EMPLOYEE(id,kh,xm,bmid) values(%d,'%d','new %d',2)", 500 + k,
                                 9000 + k, k));
      database.Execute(strprintf(
          "insert into MJ_USER_MACHINE(cardNo,groupNo,addindex,machineId) values('%d',1,%d,1)", 9000 + k, k));
    }
    database.Close();
    return "done";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Port 0 lets the system choose a free port. If opening fails, no thread starts and port() reports
// 0, which the test asserts against.
ServedController::ServedController() : server_(model_) {
  fillController(model_);
  std::string error;
  opened_ = server_.openUdp("127.0.0.1", 0, error);
  EXPECT_TRUE(opened_) << error;
  if (opened_) thread_ = std::thread([this] { server_.run(); });
}

// A controller that never opened has no thread. Otherwise stop is called before join so the
// serving thread can leave run.
ServedController::~ServedController() {
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

}  // namespace zentu::integration
