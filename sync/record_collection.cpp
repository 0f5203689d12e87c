// Record collection: access records are read from the head of the controller's
// queue four at a time, written to the record tables, and acknowledged (which
// advances the controller's read pointer) at most twenty at a time. Records are
// acknowledged only after their rows are written, so a run that fails leaves
// the unacknowledged ones on the controller for the next run.
#include <chrono>
#include <ctime>
#include <thread>

#include "db/sql_text.h"
#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "protocol/bytes.h"
#include "sync/access_control_db.h"

namespace zentu::sync {

namespace {

constexpr uint32_t kEventCard = 1;
constexpr uint16_t kReadGroup = 4;
constexpr uint16_t kAcknowledgeGroup = 20;

bool validTime(int year, int month, int day, int hour, int minute, int second) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= days;
}

// The record's time, or the collection time when the record's is no valid date.
std::tm recordTime(const uint8_t* record) {
  std::tm t{};
  int year = record[4] + 2000;
  if (validTime(year, record[5], record[6], record[7], record[8], record[9])) {
    t.tm_year = year - 1900;
    t.tm_mon = record[5] - 1;
    t.tm_mday = record[6];
    t.tm_hour = record[7];
    t.tm_min = record[8];
    t.tm_sec = record[9];
    return t;
  }
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &t);
  return t;
}

std::string formatTime(const std::tm& t, const char* format) {
  char text[32];
  std::strftime(text, sizeof text, format, &t);
  return text;
}

}  // namespace

long CAccessControlDb::lookupControllerKey() {
  recordset_->Open(strprintf("select mjkzqbh from MJ_HARDWARE_MJKZQCS where coding=%d", coding_));
  if (!recordset_->IsEOF()) recordset_->FieldValue(0, recordMjkzqbh_);
  recordset_->Close();
  return recordMjkzqbh_;
}

void CAccessControlDb::storeAccessRecord(const uint8_t* record) {
  const std::tm time = recordTime(record);
  const std::string timeText = formatTime(time, "%Y-%m-%d %H:%M:%S");
  const uint32_t card = protocol::getU32(record);
  const int door = record[10];
  const int status = record[11];
  const long mjkzqbh = lookupControllerKey();

  if (card == kEventCard) {
    int doorKey = 0;
    std::string place = "Error";
    recordset_->Open(
        strprintf("select mjjbh,mjjwz from MJ_HARDWARE_MJJCS where mjkzqbh=%d and mjjjh=%d", static_cast<int>(mjkzqbh), door));
    if (!recordset_->IsEOF()) {
      recordset_->FieldValue(0, doorKey);
      recordset_->FieldValue(1, place);
    }
    recordset_->Close();
    database_.Execute(strprintf("insert into %s(sjlx,begin_time,mjjjh,mjkzqbh,place,opentype,mjjbh,coding,dispose,"
                                "cancel) values(%d,#%s#,%d,%d,'%s',%d,%d,%d,0,0)",
                                "MJ_RECORD_EVENT", 13, timeText.c_str(), door, static_cast<int>(mjkzqbh),
                                db::sqlText(place).c_str(), 0, doorKey, coding_));
    return;
  }

  long employeeId = 0;
  int found = 0;
  int flag = 3;
  // The card is looked up as the unsigned number the swipe row stores.
  recordset_->Open(strprintf("select id from SYS_EMPLOYEE where kh='%u'", card));
  if (!recordset_->IsEOF()) {
    recordset_->FieldValue("id", employeeId);
    found = 1;
    flag = 0;
  }
  recordset_->Close();

  int doorKey = 0;
  int attendanceDoor = 0;
  recordset_->Open(
      strprintf("select mjjbh,forkq from MJ_HARDWARE_MJJCS where mjkzqbh=%d and mjjjh=%d", static_cast<int>(mjkzqbh), door));
  if (!recordset_->IsEOF()) {
    recordset_->FieldValue("mjjbh", doorKey);
    recordset_->FieldValue("forkq", attendanceDoor);
  } else {
    flag = 2;
  }
  recordset_->Close();

  database_.Execute(strprintf("insert into MJ_RECORD_SKSJ(gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,"
                              "flag) values(%d,'%u',#%s#,%d,%d,%d,%d,%d,%d,%d)",
                              static_cast<int>(employeeId), card, timeText.c_str(), doorKey, door,
                              static_cast<int>(mjkzqbh), coding_, status % 10, status / 10, flag));
  if (attendanceDoor == 1 && (flag == 0 || flag == 3)) {
    database_.Execute(strprintf("insert into KAOQ_SKSJ(gzkh,date8,time8,type,coding) values('%u',#%s#,'%s',%d,%d)",
                                card, formatTime(time, "%Y-%m-%d").c_str(), formatTime(time, "%H:%M").c_str(), found,
                                coding_));
  }
}

bool CAccessControlDb::collectRecords(int32_t limit, std::atomic<uint32_t>& total, std::atomic<uint32_t>& done) {
  constexpr uint8_t type = protocol::FILE_RECORD;
  uint8_t group[49] = {};
  recordMjkzqbh_ = 0;
  try {
    uint16_t count = 0;
    if (!command([&](protocol::ControllerLink& l) { return l.ReadRecordCount(address_, type, count); })) return false;
    if (count == 0) return true;

    int32_t wanted = count;
    if (limit < wanted) wanted = limit;
    const auto n = static_cast<uint16_t>(wanted);
    total = n;
    done = 0;
    uint32_t readPosition = 0;
    uint16_t taken = 0;
    bool end = false;

    while (readPosition < n && !end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!command([&](protocol::ControllerLink& l) { return l.ReadData(address_, type, taken, kReadGroup, group); }))
        return false;
      for (uint16_t i = 0; i < kReadGroup; ++i) {
        const uint8_t* record = group + 12 * i;
        if (record[10] == 0xFF || record[4] == 0xFF) {
          end = true;
          break;
        }
        // A stop between rows leaves the group unacknowledged, to be taken again.
        if (stopRequested()) return false;
        storeAccessRecord(record);
        ++taken;
        ++done;
        if (taken == n) break;
      }
      if (end) break;
      if (taken == kAcknowledgeGroup) {
        if (!command([&](protocol::ControllerLink& l) { return l.WriteReadCount(address_, type, kAcknowledgeGroup); }))
          return false;
        taken = 0;
      }
      readPosition += kReadGroup;
    }
    return command([&](protocol::ControllerLink& l) { return l.WriteReadCount(address_, type, taken); });
  } catch (const oledb2::CADOException& e) {
    diag(e.GetErrorMessage().empty() ? std::string("ReadRecord:Error") : "ReadRecord:" + e.GetErrorMessage());
  } catch (const std::exception& e) {
    diag(std::string("ReadRecord:") + e.what());
  } catch (...) {
    diag("ReadRecord:Error");
  }
  if (recordset_) recordset_->Close();
  return false;
}

}  // namespace zentu::sync
