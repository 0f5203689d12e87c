/*
 * Test fixture for the attendance runs. Each test gets a temporary database with an open
 * connection, and the process-wide language strings are cleared before and after so tests do not
 * see each other's. Helpers insert employees, punches, leave, holidays, settings, shifts and
 * schedules through exec. runFixedHours and runShift launch runAttendance on the same connection
 * string. result reads kaoq_result back by the same column positions that writeResultRow uses.
 */
#include "attendance/tests/attendance_fixture.h"

#include "attendance/attendance_run.h"
#include "db/sql_text.h"
#include "db/testing/query_rows.h"
#include "platform/common/strprintf.h"

namespace zentu::attendance::testing {

using zentu::db::sqlText;

namespace {

// A null pointer becomes SQL null; anything else is quoted with sqlText escaping. This lets
// addShift leave shift columns empty.
std::string nullable(const char* text) { return text ? "'" + sqlText(text) + "'" : "null"; }

}  // namespace

void AttendanceDbTest::SetUp() {
  // Cleared first, so strings set by an earlier test in the process cannot leak in.
  clearLanguageStrings();
  files_ = std::make_unique<db::testing::TempDatabase>("attendance", "kaoqin.db");
  dir_ = files_->folder();
  connectionString_ = files_->connectionString();
  db_ = std::make_unique<oledb2::CADODatabase>();
  // ASSERT_TRUE stops SetUp here when the connection fails.
  ASSERT_TRUE(db_->Open(connectionString_));
}

void AttendanceDbTest::TearDown() {
  // The connection is closed before the temporary database is removed.
  if (db_) db_->Close();
  db_.reset();
  clearLanguageStrings();
  files_.reset();
}

void AttendanceDbTest::exec(const std::string& sql) {
  try {
    db_->Execute(sql);
  } catch (const oledb2::CADOException& e) {
    // FAIL() marks the test failed and returns from exec only, with the statement and the driver's
    // message.
    FAIL() << sql << "\n" << e.GetErrorMessage();
  }
}

long AttendanceDbTest::count(const std::string& sql) {
  oledb2::CADORecordset rs(db_.get());
  rs.Open(sql);
  long value = 0;
  // The first column of the first row, or 0 when the query returns no rows.
  if (!rs.IsEOF()) rs.FieldValue(0, value);
  rs.Close();
  return value;
}

void AttendanceDbTest::addEmployee(long id, const std::string& card, const std::string& employeeNo, long department) {
  exec(strprintf("insert into SYS_EMPLOYEE(id,kh,bh,xm,bmid) values(%ld,'%s','%s','n%ld',%ld)", id,
                 sqlText(card).c_str(), sqlText(employeeNo).c_str(), id, department));
}

void AttendanceDbTest::addNewPunch(const std::string& card, const std::string& day, const std::string& time) {
  // Ids come from nextPunchId_ in sequence, so every punch of a test is distinct.
  exec(strprintf("insert into KAOQ_SKSJ(id,gzkh,date8,time8,type,coding,picfile) values(%ld,'%s',#%s#,'%s',1,7,'')",
                 nextPunchId_++, sqlText(card).c_str(), day.c_str(), time.c_str()));
}

void AttendanceDbTest::addLeave(long employeeId, const std::string& day, const Leave& leave) {
  // Only the kind is escaped; the from and to times go in as given.
  exec(strprintf("insert into KAOQ_QJCC(gzbhid,date8,lb,time8,end_time8) values(%ld,#%s#,'%s','%s','%s')", employeeId,
                 day.c_str(), sqlText(leave.kind).c_str(), leave.from, leave.to));
}

void AttendanceDbTest::addHoliday(long no, const std::string& day, const std::string& name) {
  exec(strprintf("insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values(%ld,#%s#,'%s')", no, day.c_str(),
                 sqlText(name).c_str()));
}

void AttendanceDbTest::setFixedHoursSettings() {
  exec("delete from kaoq_zcb");
  // num 2 selects the single 08:00–17:00 period. Tolerances are 5 and 30 minutes, a whole absent
  // period costs 0.5 + 0.5, and atime 30 puts the overtime start at 17:30.
  exec("insert into kaoq_zcb(ltime,ltime1,ktime1,etime,etime1,ktime2,atime,num,mbegintime,mendtime,abegintime,"
       "aendtime,begintime,endtime) values(5,30,0.5,5,30,0.5,30,2,'08:00','12:00','13:00','17:00','08:00','17:00')");
}

void AttendanceDbTest::setShiftSettings() {
  exec("delete from kaoq_dbsz");
  exec("insert into kaoq_dbsz(ltime,etime,xtime,atime,maxtime) values(5,5,30,30,240)");
}

void AttendanceDbTest::addShift(long shiftNo, const char* flag0, std::array<const char*, 4> b,
                                std::array<const char*, 4> e, std::array<const char*, 3> f, int punchesPerDay) {
  // b and e fill tb1–tb4 and te1–te4. f fills flag2–flag4, because flag1 has no column.
  exec(strprintf("insert into KAOQ_DBBC(bcbh,flag0,tb1,te1,tb2,te2,flag2,tb3,te3,flag3,tb4,te4,flag4,skcs) "
                 "values(%ld,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%d)",
                 shiftNo, nullable(flag0).c_str(), nullable(b[0]).c_str(), nullable(e[0]).c_str(),
                 nullable(b[1]).c_str(), nullable(e[1]).c_str(), nullable(f[0]).c_str(), nullable(b[2]).c_str(),
                 nullable(e[2]).c_str(), nullable(f[1]).c_str(), nullable(b[3]).c_str(), nullable(e[3]).c_str(),
                 nullable(f[2]).c_str(), punchesPerDay));
}

void AttendanceDbTest::schedule(long employeeId, const std::string& day, long shiftNo) {
  exec(strprintf("insert into KAOQ_DBPB(bcbh,gzbhid,ftime) values(%ld,%ld,#%s#)", shiftNo, employeeId, day.c_str()));
}

RunParameters AttendanceDbTest::parameters(const std::string& start, const std::string& end,
                                           std::optional<int> restMode) const {
  // Empty employee and card filters and department 0.
  return makeRunParameters("", "", 0, start, end, restMode, connectionString_);
}

int16_t AttendanceDbTest::runFixedHours(const std::string& start, const std::string& end, int restMode) {
  // Uses the strings from languageStringsFor, so the defaults apply unless the test set its own.
  return runAttendance(RunKind::FixedHours, parameters(start, end, restMode), languageStringsFor(RunKind::FixedHours));
}

int16_t AttendanceDbTest::runShift(const std::string& start, const std::string& end) {
  return runAttendance(RunKind::Shift, parameters(start, end, std::nullopt), languageStringsFor(RunKind::Shift));
}

std::optional<ResultView> AttendanceDbTest::result(long employeeId, const std::string& day) {
  oledb2::CADORecordset rs(db_.get());
  rs.Open(strprintf("select * from kaoq_result where gzbhid=%ld and datediff('d',stime,#%s#)=0", employeeId, day.c_str()));
  if (rs.IsEOF()) return std::nullopt;
  // Only the first matching row is read; the check flags any duplicates.
  EXPECT_EQ(rs.CountRecords(), 1u) << "one row per employee and day";
  ResultView v;
  oledb2::FieldVariant isRest;
  rs.FieldValue("isrest", isRest);
  // isRest stays empty for null or empty values, as on fixed-hours rows, which never set isrest.
  if (isRest.kind != oledb2::FieldVariant::Null && isRest.kind != oledb2::FieldVariant::Empty)
    v.isRest = static_cast<int>(isRest.integer);
  rs.FieldValue("restname", v.restName);
  rs.FieldValue("num", v.num);
  rs.FieldValue("bcbh", v.shiftNo);
  for (int i = 0; i < 16; ++i) rs.FieldValue(7 + i, v.texts[i]);
  rs.FieldValue(23, v.lateMinutes);
  rs.FieldValue(24, v.earlyMinutes);
  rs.FieldValue(25, v.overtimeMinutes);
  rs.FieldValue(26, v.absence);
  rs.FieldValue(27, v.absentCount);
  rs.FieldValue(28, v.lateCount);
  rs.FieldValue(29, v.earlyCount);
  rs.FieldValue("chuqing", v.attended);
  rs.FieldValue("qinjia", v.leaveCount);
  rs.Close();
  return v;
}

std::vector<std::string> AttendanceDbTest::snapshot(const std::string& query) {
  return db::testing::queryRows(*db_, query);
}

int AttendanceDbTest::dealOf(const std::string& card, const std::string& day, const std::string& time) {
  oledb2::CADORecordset rs(db_.get());
  rs.Open(strprintf("select deal from KAOQ_DATA where gzkh='%s' and date8=#%s# and time8='%s'", sqlText(card).c_str(),
                    day.c_str(), time.c_str()));
  // -1 when no KAOQ_DATA row matches the card, day and time.
  int deal = -1;
  if (!rs.IsEOF()) rs.FieldValue("deal", deal);
  rs.Close();
  return deal;
}

}  // namespace zentu::attendance::testing
