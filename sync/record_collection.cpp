// Record collection: access records are read from the head of the controller's
// queue four at a time, written to the record tables, and acknowledged (which
// advances the controller's read pointer) at most twenty at a time. Records are
// acknowledged only after their rows are written, so a run that fails leaves
// the unacknowledged ones on the controller for the next run.
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <thread>

#include "db/sql_text.h"
#include "db/transaction.h"
#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "protocol/bytes.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "sync/access_control_db.h"
#include "sync/unacknowledged_records.h"

namespace zentu::sync {

namespace {

constexpr uint32_t kEventCard = 1;
constexpr uint8_t kRecordFile = protocol::FILE_RECORD;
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

bool CAccessControlDb::readRecordCount(uint16_t& count) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!command([&](protocol::ControllerLink& l) { return l.ReadRecordCount(address_, kRecordFile, count); }))
      return false;
    if (protocol::isReplyTo(link_->lastReply(), protocol::CMD_READ_RECORD_COUNT)) return true;
  }
  return lastOk_ = false;
}

void CAccessControlDb::pauseSinceLastCommand(std::chrono::milliseconds pause) {
  if (lastCommandEnd_)
    std::this_thread::sleep_until(*lastCommandEnd_ + pause);
  else
    std::this_thread::sleep_for(pause);
}

bool CAccessControlDb::readRecordGroup(uint16_t start, uint8_t* group, std::set<RecordGroup>& groupsTaken) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    pauseSinceLastCommand(std::chrono::milliseconds(50));
    if (!command([&](protocol::ControllerLink& l) {
          return l.ReadData(address_, kRecordFile, start, kReadGroup, group);
        }))
      return false;
    if (!protocol::isReplyTo(link_->lastReply(), protocol::CMD_READ_DATA)) continue;
    RecordGroup bytes;
    std::memcpy(bytes.data(), group, bytes.size());
    // A copy of a group already taken in this run is what a stale or repeated
    // reply looks like; the read is made again. A copy that comes again is the
    // controller's own content (the queue really holds the same records twice):
    // the repeat is gone by then, discarded before the new request went out.
    if (attempt == 0 && groupsTaken.count(bytes)) continue;
    groupsTaken.insert(bytes);
    return true;
  }
  return lastOk_ = false;
}

bool CAccessControlDb::acknowledgeRecords(uint16_t count) {
  // A reply that does not answer this acknowledgement leaves it in doubt: the
  // controller may or may not have moved its read pointer. The run ends, and
  // the next one tells which from the records it finds at the head.
  if (!command([&](protocol::ControllerLink& l) { return l.WriteReadCount(address_, kRecordFile, count); }))
    return false;
  return lastOk_ = protocol::isReplyTo(link_->lastReply(), protocol::CMD_WRITE_READ_COUNT);
}

// The records the database remembers as stored but unacknowledged are not at
// the head of the queue after all (the controller took the acknowledgement
// whose reply was lost): the first `matched`, which looked the same, are new
// records and are stored now; the rest are forgotten.
void CAccessControlDb::adoptAsNew(UnacknowledgedRecords& held, size_t matched) {
  held.keepFirst(matched);
  for (size_t slot = 0; slot < matched; ++slot) storeAccessRecord(held.at(slot).data());
}

bool CAccessControlDb::collectRecords(int32_t limit, std::atomic<uint32_t>& total, std::atomic<uint32_t>& done) {
  uint8_t group[kReadGroup * 12] = {};
  recordMjkzqbh_ = 0;
  try {
    UnacknowledgedRecords held(database_, *recordset_, coding_);
    held.load();
    uint16_t count = 0;
    if (!readRecordCount(count)) return false;
    // A controller that never took the acknowledgement still holds every
    // remembered record, so a smaller count means they are gone from it.
    if (count < held.size()) held.keepFirst(0);
    if (count == 0) return true;

    int32_t wanted = count;
    if (limit < wanted) wanted = limit;
    const auto n = static_cast<uint16_t>(wanted);
    total = n;
    done = 0;
    uint32_t readPosition = 0;
    uint16_t taken = 0;
    bool end = false;
    // While true, the head of the queue may still be the remembered records.
    bool checking = held.size() > 0;
    std::set<RecordGroup> groupsTaken;

    while (readPosition < n && !end) {
      if (!readRecordGroup(taken, group, groupsTaken)) return false;
      // A stop leaves the group unacknowledged, to be taken again.
      if (stopRequested()) return false;
      // The rows of a group and the remembering of them take effect together.
      std::optional<db::Transaction> writes;
      auto writing = [&] {
        if (!writes) writes.emplace(database_);
      };
      for (uint16_t i = 0; i < kReadGroup; ++i) {
        const uint8_t* record = group + 12 * i;
        const bool empty = record[10] == 0xFF || record[4] == 0xFF;
        if (checking) {
          if (!empty && held.holds(taken, record)) {
            // Stored by an earlier run whose acknowledgement the controller never took.
            ++taken;
            ++done;
            if (taken == n) break;
            continue;
          }
          checking = false;
          if (taken < held.size()) {
            writing();
            adoptAsNew(held, taken);
          }
        }
        if (empty) {
          end = true;
          break;
        }
        writing();
        storeAccessRecord(record);
        held.remember(taken, record);
        ++taken;
        ++done;
        if (taken == n) break;
      }
      if (writes) writes->commit();
      if (end) break;
      if (taken == kAcknowledgeGroup) {
        if (!acknowledgeRecords(kAcknowledgeGroup)) return false;
        held.acknowledged(kAcknowledgeGroup);
        taken = 0;
      }
      readPosition += kReadGroup;
    }
    // A run that ends (at its limit) while the records still match what is
    // remembered acknowledges them as the ones it holds; the rest stay remembered.
    if (!acknowledgeRecords(taken)) return false;
    held.acknowledged(taken);
    return true;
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
