// The six download procedures: deletions above the controller's delete counter,
// then rows above its add counter, in index order and in pages; after each page
// the index of its last row becomes the counter on the controller and in the
// controller row, so an interrupted download resumes where it stopped.
#include <cmath>
#include <cstring>

#include "platform/common/codepage.h"
#include "platform/common/strprintf.h"
#include "platform/common/textnum.h"
#include "protocol/bytes.h"
#include "protocol/layouts.h"
#include "sync/access_control_db.h"
#include "sync/controller_images.h"

namespace zentu::sync {

namespace {

// Reads an index column kept as a real number (through cdbl), truncated toward zero.
uint32_t readRealIndex(oledb2::CADORecordset& rs, const char* column) {
  double value = 0;
  rs.FieldValue(column, value);
  // Truncating through int64 keeps the conversion defined above 32 bits before the low 32 bits are
  // kept; 41.9 becomes 41.
  return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(value)));
}

uint32_t readIndex(oledb2::CADORecordset& rs, const char* column) {
  unsigned long value = 0;
  rs.FieldValue(column, value);
  // Only the low 32 bits of the column value are kept.
  return static_cast<uint32_t>(value);
}

int readShort(oledb2::CADORecordset& rs, const char* column) {
  int value = 0;
  rs.FieldValue(column, value);
  return value;
}

long readLong(oledb2::CADORecordset& rs, const char* column) {
  long value = 0;
  rs.FieldValue(column, value);
  return value;
}

std::string readText(oledb2::CADORecordset& rs, const char* column, const char* dateFormat = nullptr) {
  std::string value;
  rs.FieldValue(column, value, dateFormat);
  return value;
}

}  // namespace

// What differs between the paged file types.
struct CAccessControlDb::FileRules {
  // Both the file type number sent to the controller and the N of the addN and deleN columns of
  // the controller row.
  int type;
  // Rows per DeleteRecord page, each taking keyWidth bytes of the key buffer.
  size_t deletePage;
  size_t keyWidth;
  // Rows per AddRecord page in downloadPaged; downloadOneByOne ignores it and sends one record per
  // command.
  size_t addPage;
  // Each query maker gets the counter, the controller key and the coding, and uses at most one of
  // key and coding to filter.
  std::string (*deletionQuery)(uint32_t delCounter, long mjkzqbh, int32_t coding);
  // Must return the newest delete index in column 0; no row, null or empty leaves delCounter_
  // unchanged.
  std::string (*markerQuery)(long mjkzqbh, int32_t coding);
  std::string (*additionQuery)(uint32_t addCounter, long mjkzqbh, int32_t coding);
  // Writes the current deletion row's key and returns its delete index.
  uint32_t (*readDeletion)(oledb2::CADORecordset& rs, uint8_t* key);
  // Writes the current row's record and returns its add index.
  uint32_t (CAccessControlDb::*build)(uint8_t* out);
};

namespace {

uint32_t cardDeletion(oledb2::CADORecordset& rs, uint8_t* key) {
  // Card numbers are kept as text and parsed into a 4-byte key.
  protocol::putU32(key, parseUnsigned32(readText(rs, "cardNo")));
  return readIndex(rs, "delIndex");
}
uint32_t doorDeletion(oledb2::CADORecordset& rs, uint8_t* key) {
  // A door is deleted by its one-byte door number.
  key[0] = static_cast<uint8_t>(readShort(rs, "mjjjh"));
  return readIndex(rs, "delindex");
}
uint32_t permissionDeletion(oledb2::CADORecordset& rs, uint8_t* key) {
  // The key is rebuilt from door and group the same way buildPermission forms permission.no, so a
  // deletion names the record that was added.
  protocol::putU16(key, permissionNumber(readShort(rs, "mjjjh"), readLong(rs, "mjjzbh")));
  return readIndex(rs, "dele");
}
uint32_t timeScaleDeletion(oledb2::CADORecordset& rs, uint8_t* key) {
  protocol::putU16(key, static_cast<uint16_t>(readShort(rs, "sjdbh")));
  // The query casts this index with cdbl, so it comes back as a real number.
  return readRealIndex(rs, "delindex");
}
uint32_t holidayDeletion(oledb2::CADORecordset& rs, uint8_t* key) {
  auto index = static_cast<uint32_t>(readLong(rs, "delindex"));
  // The delete index itself is the key: its low 16 bits are written.
  protocol::putU16(key, static_cast<uint16_t>(index));
  return index;
}

}  // namespace

bool CAccessControlDb::writeCounters(int fileType) {
  // Going through command() means a stop request skips the write and the result is false.
  bool written = command([&](protocol::ControllerLink& l) {
    return l.WriteAddDel(address_, static_cast<uint8_t>(fileType), addCounter_, delCounter_);
  });
  // The row changes only after the controller accepted the counters, so this step never leaves the
  // row ahead of the controller.
  if (written) {
    database_.Execute(strprintf("update MJ_HARDWARE_MJKZQCS set add%d=%u,dele%d=%u where coding=%d", fileType,
                                addCounter_, fileType, delCounter_, coding_));
  }
  return written;
}

void CAccessControlDb::mirrorCounters(int fileType) {
  recordset_->Open(strprintf("select add%d,dele%d from MJ_HARDWARE_MJKZQCS where coding=%d", fileType, fileType,
                             coding_));
  bool agrees = true;
  // With no row there is nothing to compare: agrees stays true and no update is issued.
  if (!recordset_->IsEOF()) {
    unsigned long add = 0, del = 0;
    recordset_->FieldValue(0, add);
    recordset_->FieldValue(1, del);
    agrees = add == addCounter_ && del == delCounter_;
  }
  // Closed before any Execute, leaving recordset_ ready for the caller's next Open.
  recordset_->Close();
  if (!agrees)
    database_.Execute(strprintf("update MJ_HARDWARE_MJKZQCS set add%d=%u,dele%d=%u where coding=%d", fileType,
                                addCounter_, fileType, delCounter_, coding_));
}

bool CAccessControlDb::readCounters(int fileType) {
  // On success addCounter_ and delCounter_ hold the controller's values, and every later step of a
  // download starts from them.
  if (!command([&](protocol::ControllerLink& l) {
        return l.ReadAddDel(address_, static_cast<uint8_t>(fileType), addCounter_, delCounter_);
      }))
    return false;
  mirrorCounters(fileType);
  return true;
}

bool CAccessControlDb::takeMarker(const FileRules& rules) {
  // Reached only with both counters at zero; with no usable marker the counters written back stay
  // 0 and 0.
  recordset_->Open(rules.markerQuery(mjkzqbh_, coding_));
  if (!recordset_->IsEOF() && !recordset_->FieldIsNull(0) && !recordset_->FieldIsEmpty(0)) {
    unsigned long newest = 0;
    recordset_->FieldValue(0, newest);
    // Example: a newest delete index of 57 makes delCounter_ 57, so later downloads send only
    // deletions above 57.
    delCounter_ = static_cast<uint32_t>(newest);
  }
  recordset_->Close();
  // Written to the controller and the row even when no marker was found.
  return writeCounters(rules.type);
}

bool CAccessControlDb::sendPaged(const std::string& query, int fileType, size_t pageRows, size_t rowWidth,
                                 uint8_t* buffer, PageCommand send, const std::function<void(uint8_t*)>& takeRow,
                                 std::atomic<uint32_t>& total, std::atomic<uint32_t>& done) {
  const auto type = static_cast<uint8_t>(fileType);
  recordset_->Open(query);
  if (!recordset_->IsEOF()) {
    // total and done are set per query, so the deletion and addition phases each restart the
    // caller's progress.
    total = recordset_->CountRecords();
    done = 0;
    // Example: 23 rows with pageRows 10 give 3 pages of 10, 10 and 3 rows, each one command.
    recordset_->SetPageSize(static_cast<long>(pageRows));
    const long pages = recordset_->GetPageCount();
    for (long page = 1; page <= pages; ++page) {
      recordset_->SetAbsolutePage(page);
      size_t batch = 0;
      // A stop ends the batch early; command() then refuses to send, so lastOk_ ends false and the
      // loop breaks.
      while (batch < pageRows && !recordset_->IsEOF() && !stopRequested()) {
        // takeRow moves the counter to this row's index before the send, so the following
        // writeCounters records the page's last row.
        takeRow(buffer + batch * rowWidth);
        recordset_->MoveNext();
        ++batch;
        ++done;
      }
      const size_t length = batch * rowWidth;
      if (!command([&](protocol::ControllerLink& l) { return (l.*send)(address_, type, buffer, length); })) break;
      // A failed counter write also ends the loop, and lastOk_ then holds that write's result.
      if (!writeCounters(fileType)) break;
      if (recordset_->IsEOF()) break;
    }
  }
  recordset_->Close();
  // With no rows lastOk_ keeps the preceding command's result; within a download that is the
  // successful counter read or earlier phase, so an empty phase counts as success.
  return lastOk_;
}

bool CAccessControlDb::deletionPhase(const FileRules& rules, std::atomic<uint32_t>& total,
                                     std::atomic<uint32_t>& done) {
  // A new or just cleared file holds nothing to delete: skip every past deletion.
  if (addCounter_ == 0 && delCounter_ == 0) return takeMarker(rules);

  // Every rules table keeps deletePage × keyWidth at 40, which this buffer holds.
  uint8_t keys[40];
  // Each deletion row moves delCounter_ to its delete index, so each page's counter write records
  // how far the deletions have got.
  return sendPaged(rules.deletionQuery(delCounter_, mjkzqbh_, coding_), rules.type, rules.deletePage, rules.keyWidth,
                   keys, &protocol::ControllerLink::DeleteRecord,
                   [&](uint8_t* key) { delCounter_ = rules.readDeletion(*recordset_, key); }, total, done);
}

bool CAccessControlDb::downloadPaged(int fileType, std::atomic<uint32_t>& total, std::atomic<uint32_t>& done) {
  // rulesFor gives nullptr for type 3 and anything outside 1..6, so only paged types may come
  // here.
  const FileRules& rules = *rulesFor(fileType);
  if (!readCounters(fileType)) return false;
  if (!deletionPhase(rules, total, done)) return false;

  size_t recordSize = protocol::recordSize(fileType);
  // Codings that begin with 3 take the longer named record, matching the packing that
  // buildCardHolder chooses.
  if (fileType == 1 && codingTakesNames(coding_)) recordSize = protocol::kEmployeeNamedSize;
  // addPage records of recordSize bytes each are written into these 84 bytes.
  uint8_t records[84];
  return sendPaged(rules.additionQuery(addCounter_, mjkzqbh_, coding_), fileType, rules.addPage, recordSize, records,
                   &protocol::ControllerLink::AddRecord,
                   [&](uint8_t* record) { addCounter_ = (this->*rules.build)(record); }, total, done);
}

// Doors and time scales go one record per command: their records fill a frame.
bool CAccessControlDb::downloadOneByOne(int fileType, std::atomic<uint32_t>& total, std::atomic<uint32_t>& done) {
  // Same precondition as downloadPaged: fileType must have a rules table.
  const FileRules& rules = *rulesFor(fileType);
  const auto type = static_cast<uint8_t>(fileType);
  if (!readCounters(fileType)) return false;
  if (!deletionPhase(rules, total, done)) return false;

  const size_t recordSize = protocol::recordSize(fileType);
  // Must hold recordSize bytes for either type sent through this path.
  uint8_t record[protocol::kTimeScaleSize];
  recordset_->Open(rules.additionQuery(addCounter_, mjkzqbh_, coding_));
  if (!recordset_->IsEOF()) {
    total = recordset_->CountRecords();
    done = 0;
    while (!recordset_->IsEOF()) {
      if (stopRequested()) {
        // No command runs here to set lastOk_, so it is cleared directly and the stop reports
        // failure.
        lastOk_ = false;
        break;
      }
      // The index waits until AddRecord succeeds before it becomes addCounter_, so a record that
      // failed to send is picked up again next time.
      const uint32_t index = (this->*rules.build)(record);
      if (!command([&](protocol::ControllerLink& l) { return l.AddRecord(address_, type, record, recordSize); }))
        break;
      addCounter_ = index;
      if (!writeCounters(fileType)) break;
      ++done;
      recordset_->MoveNext();
    }
  }
  recordset_->Close();
  return lastOk_;
}

// The controller's own parameter block: only the newest row, and only once.
bool CAccessControlDb::downloadControllerBlock(std::atomic<uint32_t>& total, std::atomic<uint32_t>& done) {
  // The controller file's add counter tells which parameter rows were already sent.
  if (!readCounters(protocol::FILE_CONTROLLER)) return false;
  // Progress shows one step done whether or not a block goes out.
  total = 1;
  done = 1;
  // Only the newest row above the counter is sent; once the counter moves to its addd, older
  // unsent rows are passed over.
  recordset_->Open(strprintf("select top 1 * from MJ_HARDWARE_MJKZQCS where coding=%d and addd>%u order by addd desc",
                             coding_, addCounter_));
  if (!recordset_->IsEOF()) {
    uint8_t block[protocol::kControllerBlockSize];
    buildControllerBlock(block);
    if (command([&](protocol::ControllerLink& l) {
          return l.AddRecord(address_, protocol::FILE_CONTROLLER, block, sizeof block);
        })) {
      addCounter_ = readIndex(*recordset_, "addd");
      // Its result is not checked here but lands in lastOk_, which is returned.
      writeCounters(protocol::FILE_CONTROLLER);
    }
  }
  recordset_->Close();
  return lastOk_;
}

uint32_t CAccessControlDb::buildCardHolder(uint8_t* out) {
  auto& rs = *recordset_;
  protocol::EmployeeRecord holder;
  // Card number and password are text columns parsed into 32-bit numbers.
  holder.cardNo = parseUnsigned32(readText(rs, "kh"));
  holder.password = parseUnsigned32(readText(rs, "pass"));
  holder.timeScaleNo = static_cast<uint16_t>(readShort(rs, "sjdbh"));
  holder.permissionNo = static_cast<uint16_t>(readShort(rs, "groupNo"));
  if (codingTakesNames(coding_)) {
    // The name goes into the record as GBK bytes converted from the UTF-8 column text.
    holder.name = utf8ToGbk(readText(rs, "xm"));
    protocol::packEmployeeNamed(holder, out);
  } else {
    protocol::packEmployee(holder, out);
  }
  return readIndex(rs, "addindex");
}

uint32_t CAccessControlDb::buildDoor(uint8_t* out) {
  auto& rs = *recordset_;
  // number keeps the low byte of a short column; textByte parses a text column as signed decimal
  // and keeps its low byte.
  auto number = [&](const char* column) { return static_cast<uint8_t>(readShort(rs, column)); };
  auto textByte = [&](const char* column) { return static_cast<uint8_t>(parseSigned32(readText(rs, column))); };
  protocol::DoorBlock door;
  door.doorNo = number("mjjjh");
  door.usePass = number("khmm");
  door.mcsy = number("mcsy");
  door.openDelay = static_cast<uint16_t>(readShort(rs, "kmys"));
  door.openTime = static_cast<uint16_t>(readShort(rs, "time8"));
  door.type = number("mjjcjlx");
  door.reader = number("wjdt");
  door.rtype = number("cjlx");
  door.node1En = number("out1_syzt");
  door.trigger1Delay = number("out1_cfys");
  door.node2En = number("out2_syzt");
  door.trigger2Delay = number("out2_cfys");
  door.status = number("syqk");
  door.function = textByte("function");
  // The door's time scale number comes from a text column, low 16 bits kept.
  door.timeScaleNo = static_cast<uint16_t>(parseSigned32(readText(rs, "bianhao")));
  door.oneCard = parseUnsigned32(readText(rs, "onecard"));
  door.xPass = parseUnsigned32(readText(rs, "xpass"));
  door.readerType = textByte("readertype");
  door.readerFC = textByte("readerfc");
  door.huSuo = textByte("husuo");
  door.input1 = textByte("input1");
  door.input2 = textByte("input2");
  door.liandong1 = textByte("liandong1");
  door.liandong2 = textByte("liandong2");
  // Rden, FangQF, OutPut and Series are not kept in the database: zero.
  protocol::packDoorBlock(door, out);
  return readIndex(rs, "addd");
}

uint32_t CAccessControlDb::buildPermission(uint8_t* out) {
  auto& rs = *recordset_;
  protocol::PermissionRecord permission;
  permission.no = permissionNumber(readShort(rs, "mjjjh"), readLong(rs, "mjjzbh"));
  // Low 16 bits of the long column.
  permission.timeScaleNo = static_cast<uint16_t>(readLong(rs, "sjdbh"));
  protocol::packPermission(permission, out);
  // The add index is the row id, the same column the addition query orders and filters by.
  return readIndex(rs, "id");
}

uint32_t CAccessControlDb::buildTimeScale(uint8_t* out) {
  auto& rs = *recordset_;
  protocol::TimeScaleRecord scale;
  scale.no = static_cast<uint16_t>(readShort(rs, "sjdbh"));
  oledb2::DateTimeValue from, to;
  // Only year, month and day of these values reach the record.
  rs.FieldValue("begin_date", from);
  rs.FieldValue("end_date", to);
  scale.dateFrom = timeScaleDate(from.year, from.month, from.day);
  scale.dateTo = timeScaleDate(to.year, to.month, to.day);
  // zh holds the time table as hexadecimal pairs, decoded for at most the table's size.
  hexPairsToBytes(readText(rs, "zh"), scale.timeTable.data(), scale.timeTable.size());
  protocol::packTimeScale(scale, out);
  return readRealIndex(rs, "addindex");
}

uint32_t CAccessControlDb::buildHoliday(uint8_t* out) {
  auto& rs = *recordset_;
  // The holiday's add index is also its number, low 16 bits kept.
  auto index = static_cast<uint32_t>(readLong(rs, "addindex"));
  protocol::HolidayRecord holiday;
  holiday.no = static_cast<uint16_t>(index);
  // The date bytes are already in their decimal-digit form: packed as they are.
  holiday.date = holidayDate(readText(rs, "begin_date", "%Y%m%d"));
  protocol::packHoliday(holiday, out);
  return index;
}

void CAccessControlDb::buildControllerBlock(uint8_t* out) {
  auto& rs = *recordset_;
  auto byte = [&](const char* column) { return static_cast<uint8_t>(readShort(rs, column)); };
  protocol::ControllerBlock block;
  // Each address goes through addressBytes; empty text leaves its four bytes zero.
  block.serverIp = addressBytes(readText(rs, "server_ip"));
  block.serverPort = static_cast<uint16_t>(readLong(rs, "port"));
  block.clientIp = addressBytes(readText(rs, "client_ip"));
  block.mask = addressBytes(readText(rs, "mask"));
  block.gateway = addressBytes(readText(rs, "gateway"));
  block.updateTime = readIndex(rs, "update_time");
  block.itPass = static_cast<uint16_t>(parseUnsigned32(readText(rs, "it_pass")));
  block.connectMode = byte("mode8");
  block.continued = byte("date8");
  block.keyb = byte("keyb");
  block.sendPara = byte("sendpara");
  block.bold = byte("bold");
  block.fangQF = byte("fangqf");
  protocol::packControllerBlock(block, out);
  // ServerDNS and UserName are stored as hexadecimal bytes, not as text: they
  // go in byte for byte, unconverted pairs leaving zeros.
  std::memset(out + 6, 0, 20);
  // The 20 bytes at offset 6 and the 10 at offset 44 replace what packControllerBlock wrote there.
  hexPairsToBytes(readText(rs, "serverdns"), out + 6, 20);
  std::memset(out + 44, 0, 10);
  hexPairsToBytes(readText(rs, "xm"), out + 44, 10);
}

const CAccessControlDb::FileRules* CAccessControlDb::rulesFor(int fileType) {
  // Fields in declaration order: type 1, ten 4-byte keys per delete page, four holders per add
  // page.
  static const FileRules kCardHolders{
      1, 10, 4, 4,
      [](uint32_t del, long mjkzqbh, int32_t) {
        // Only this controller's deletions above the counter; rows with cardNo '0' are left to the
        // marker query.
        return strprintf("SELECT cardNo, delIndex from MJ_USER_MACHINE_DELE WHERE delIndex>%d  and machineId=%d and "
                         "cardNo<>'0' ORDER BY delIndex",
                         static_cast<int>(del), static_cast<int>(mjkzqbh));
      },
      [](long mjkzqbh, int32_t) {
        return strprintf("SELECT delIndex FROM MJ_USER_MACHINE_DELE where cardNo='0' and machineId=%d",
                         static_cast<int>(mjkzqbh));
      },
      [](uint32_t add, long mjkzqbh, int32_t) {
        // Joins holders with their assignment to this controller, ordered by addindex so the
        // counter rises row by row.
        return strprintf("SELECT a.id, a.kh, a.pass, b.groupNo, a.sjdbh, b.addindex, a.xm, a.bh, a.bm FROM "
                         "SYS_EMPLOYEE as a,MJ_USER_MACHINE as b WHERE b.cardNo=a.kh and b.cardNo<>'0' and "
                         "b.addindex>%d  and b.machineId=%d ORDER BY b.addindex",
                         static_cast<int>(add), static_cast<int>(mjkzqbh));
      },
      cardDeletion, &CAccessControlDb::buildCardHolder};
  static const FileRules kDoors{
      2, 40, 1, 1,
      [](uint32_t del, long, int32_t) {
        // clng makes delindex an integer column that readIndex can take.
        return strprintf("select mjjjh,clng(dele) as delindex from MJ_HARDWARE_MJJCS_DELE where dele>%u order by dele",
                         del);
      },
      [](long, int32_t) {
        return std::string("select clng(delindex) from (select max(dele) as delindex from MJ_HARDWARE_MJJCS_DELE) as a "
                           "where delindex is not null");
      },
      [](uint32_t add, long, int32_t coding) {
        // The door rows are found through the mjkzqbh that the controller row with this coding
        // holds.
        return strprintf("select * from MJ_HARDWARE_MJJCS where mjkzqbh=(select mjkzqbh from MJ_HARDWARE_MJKZQCS "
                         "where coding=%d) and [addd]>%u order by [addd]",
                         coding, add);
      },
      doorDeletion, &CAccessControlDb::buildDoor};
  static const FileRules kPermissions{
      4, 20, 2, 10,
      [](uint32_t del, long, int32_t coding) {
        // Permissions are filtered by coding through views rather than by controller key.
        return strprintf("select * from mj_hardware_mjjz_dele_view where coding=%d and dele>%u order by dele", coding,
                         del);
      },
      [](long, int32_t coding) {
        return strprintf("select max(dele) from mj_hardware_mjjz_dele_view where coding=%d", coding);
      },
      [](uint32_t add, long, int32_t coding) {
        return strprintf("select [mjjzbh], [mjjjh], [sjdbh], [id] from mj_hardware_sjz_view where [id]>%u and "
                         "coding=%d order by [id]",
                         add, coding);
      },
      permissionDeletion, &CAccessControlDb::buildPermission};
  static const FileRules kTimeScales{
      5, 20, 2, 1,
      [](uint32_t del, long, int32_t) {
        // cdbl turns the index into a real column, which is why timeScaleDeletion reads it with
        // readRealIndex.
        return strprintf("select sjdbh,cdbl(dele) as delindex from MJ_HARDWARE_SJD_DELE where dele>%u order by dele",
                         del);
      },
      [](long, int32_t) {
        return std::string("select clng(delindex) from (select max(dele) as delindex from MJ_HARDWARE_SJD_DELE) as a "
                           "where delindex is not null");
      },
      [](uint32_t add, long, int32_t) {
        // Rows with sjdbh 0 are left out, and time scales are not filtered by controller.
        return strprintf("select sjdbh,begin_date,end_date,zh,cdbl(addd) as addindex from MJ_HARDWARE_SJD where "
                         "sjdbh>0 and [addd]>%u order by [addd]",
                         add);
      },
      timeScaleDeletion, &CAccessControlDb::buildTimeScale};
  static const FileRules kHolidays{
      6, 20, 2, 8,
      [](uint32_t del, long, int32_t) {
        return strprintf("select clng(bh) as delindex from MJ_HARDWARE_RESTDAY_DELE where bh>%u order by bh", del);
      },
      [](long, int32_t) {
        return std::string("select clng(delindex) from (select max(bh) as delindex from MJ_HARDWARE_RESTDAY_DELE) "
                           "where delindex is not null");
      },
      [](uint32_t add, long, int32_t) {
        // The add index is bh cast with clng, and buildHoliday reuses it as the holiday number.
        return strprintf("select clng(bh) as addindex,begin_date from MJ_HARDWARE_RESTDAY where [bh]>%u order by [bh]",
                         add);
      },
      holidayDeletion, &CAccessControlDb::buildHoliday};
  // Type 3 and any value outside the five tables give nullptr.
  switch (fileType) {
    case 1: return &kCardHolders;
    case 2: return &kDoors;
    case 4: return &kPermissions;
    case 5: return &kTimeScales;
    case 6: return &kHolidays;
    default: return nullptr;
  }
}

}  // namespace zentu::sync
