/*
 * Simulates an access controller. ControllerModel keeps the keyed data files, the queue of access
 * records with a read pointer, per-file add/delete counters, a clock, a version, a state word and
 * paged areas, and it answers raw requests as the device would. handle() sends requests that begin
 * with the area magic text to handleAreaRequest and whole frames to handleFrame. handleFrame
 * dispatches on the command byte and builds replies that echo the command and address; an empty
 * reply means no answer is sent. Methods that alter controller data end by calling changed(). The
 * time helpers read and check "YYYY-MM-DD HH:MM:SS", storing years as an offset from 2000.
 */
#include "tools/simulator/controller_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "protocol/bytes.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/link.h"

namespace zentu::sim {

using namespace zentu::protocol;

namespace {

// The length leaves out the terminating zero of the literal.
constexpr char kAreaMagic[] = "smart.card.system";
constexpr size_t kAreaMagicLength = sizeof kAreaMagic - 1;
constexpr size_t kAreaHeaderSize = 22;

// Only types FILE_EMPLOYEE through FILE_HOLIDAY are keyed data files; FILE_RECORD is handled
// through the record queue instead.
bool isDataFile(int fileType) { return fileType >= FILE_EMPLOYEE && fileType <= FILE_HOLIDAY; }

// Expects a whole frame: byte 2 is the command, and bytes 3 and 4 are the address with the high
// byte first, the same bytes handle() compares against the model's address.
std::vector<uint8_t> reply(const std::vector<uint8_t>& request, const std::vector<uint8_t>& data) {
  // Echo the request's command and address.
  long address = (long{request[3]} << 8) | request[4];
  return buildFrame(request[2], address, data.data(), data.size());
}

}  // namespace

// February is listed as 29 and cut to 28 in non-leap years. Because 2000 is divisible by 400, year
// 0 keeps 29 days while year 100 cannot occur.
bool isValidTime(const DateTimeBlock& t) {
  static const int daysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year > 99 || t.month < 1 || t.month > 12 || t.day < 1) return false;
  int year = 2000 + t.year;
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  int days = (t.month == 2 && !leap) ? 28 : daysIn[t.month - 1];
  return t.day <= days && t.hour < 24 && t.minute < 60 && t.second < 60;
}

bool parseRecordTime(const std::string& text, DateTimeBlock& out) {
  int y, mo, d, h, mi, s;
  char tail;
  // The text must be exactly 19 characters, and the extra %c must find nothing so that sscanf
  // returns 6. This rejects trailing characters and short fields such as "2026-1-1".
  if (text.size() != 19 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return false;
  // %2d accepts a sign, so "2026-01--1 00:00:00" scans with day -1 and is refused here.
  if (y < 2000 || y > 2099 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return false;
  DateTimeBlock t;
  // After the checks above every value is non-negative, and isValidTime then rejects out-of-range
  // ones such as month 0, day 0 or hour 24.
  t.year = static_cast<uint8_t>(y - 2000);
  t.month = static_cast<uint8_t>(mo);
  t.day = static_cast<uint8_t>(d);
  t.hour = static_cast<uint8_t>(h);
  t.minute = static_cast<uint8_t>(mi);
  t.second = static_cast<uint8_t>(s);
  if (!isValidTime(t)) return false;
  // The weekday is computed from the date, never read from the text.
  t.week = weekdayOf(y, mo, d);
  out = t;
  return true;
}

std::string formatRecordTime(const DateTimeBlock& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", 2000 + t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

// The literal is a valid time, so the default clock is always set.
ControllerModel::ControllerModel() { parseRecordTime("2026-01-01 00:00:00", clock_); }

void ControllerModel::setAddress(std::optional<uint16_t> address) {
  address_ = address;
  changed();
}

// Only the two card record sizes are accepted; anything else throws before any state changes.
void ControllerModel::setCardRecordSize(size_t size) {
  if (size != kEmployeeSize && size != kEmployeeNamedSize)
    throw std::invalid_argument("card record size must be 12 or 21");
  // Changing the size drops every card holder entry; setting the current size again keeps them.
  if (size != cardRecordSize_) files_[FILE_EMPLOYEE].clear();  // entries of the old size no longer fit
  cardRecordSize_ = size;
  changed();
}

// Card holders use the configured size, other data files their protocol record size, and any other
// type 0, which addRecords takes as a refusal.
size_t ControllerModel::entrySize(int fileType) const {
  if (fileType == FILE_EMPLOYEE) return cardRecordSize_;
  return isDataFile(fileType) ? recordSize(fileType) : 0;
}

// The key decides which entries replace each other. Controller entries all share key 0, so a new
// controller block replaces the old one.
uint32_t ControllerModel::keyOf(int fileType, const uint8_t* image) const {
  switch (fileType) {
    case FILE_EMPLOYEE: return getU32(image);
    case FILE_DOOR: return image[0];
    case FILE_CONTROLLER: return 0;  // a single block
    default: return getU16(image);   // permission, time scale, holiday numbers
  }
}

// Copies of the images, in the map's iteration order; a non-data type gives an empty list.
std::vector<std::vector<uint8_t>> ControllerModel::entries(int fileType) const {
  std::vector<std::vector<uint8_t>> out;
  if (!isDataFile(fileType)) return out;
  for (const auto& [key, image] : files_[fileType]) out.push_back(image);
  return out;
}

void ControllerModel::putEntry(int fileType, const std::vector<uint8_t>& image) {
  if (!isDataFile(fileType)) throw std::invalid_argument("file type must be 1..6");
  // Card holder images must match the currently configured card size, so images of the other size
  // throw.
  if (image.size() != entrySize(fileType))
    throw std::invalid_argument("entry of file " + std::to_string(fileType) + " must be " +
                                std::to_string(entrySize(fileType)) + " bytes");
  // An entry with an existing key replaces the stored one rather than adding a duplicate.
  files_[fileType][keyOf(fileType, image.data())] = image;
  changed();
}

ControllerModel::Counters ControllerModel::counters(int fileType) const {
  // A non-data type reads as default counters instead of throwing.
  return isDataFile(fileType) ? counters_[fileType] : Counters{};
}

void ControllerModel::setCounters(int fileType, Counters counters) {
  if (!isDataFile(fileType)) throw std::invalid_argument("file type must be 1..6");
  counters_[fileType] = counters;
  changed();
}

void ControllerModel::pushRecord(uint32_t card, const std::string& time, uint8_t door, uint8_t status) {
  AccessRecord r;
  // The time is checked before anything is queued, so a bad time leaves the queue unchanged.
  if (!parseRecordTime(time, r.time)) throw std::invalid_argument("bad record time \"" + time + "\"");
  r.cardNo = card;
  r.doorNo = door;
  r.status = status;
  RecordBytes bytes;
  packAccessRecord(r, bytes.data());
  // Queued at the back, after the read pointer, so the record counts as unread.
  pushRecordBytes(bytes);
}

void ControllerModel::pushRecordBytes(const RecordBytes& record) {
  records_.push_back(record);
  changed();
}

void ControllerModel::setClock(const std::string& time) {
  // parseRecordTime writes its output only on success, so a bad time leaves clock_ unchanged
  // before the throw.
  if (!parseRecordTime(time, clock_)) throw std::invalid_argument("bad clock time \"" + time + "\"");
  changed();
}

void ControllerModel::setVersion(uint16_t v) {
  version_ = v;
  changed();
}

void ControllerModel::setState(uint16_t s) {
  state_ = s;
  changed();
}

void ControllerModel::setAreaPages(const std::string& area, std::vector<std::vector<uint8_t>> pages) {
  // Only the three known area names are stored, matching what handleAreaRequest serves.
  if (area != "L1" && area != "L8" && area != "L4") throw std::invalid_argument("unknown area " + area);
  areas_[area] = std::move(pages);
  changed();
}

std::vector<std::vector<uint8_t>> ControllerModel::areaPages(const std::string& area) const {
  auto it = areas_.find(area);
  return it == areas_.end() ? std::vector<std::vector<uint8_t>>{} : it->second;
}

std::vector<uint8_t> ControllerModel::handle(const std::vector<uint8_t>& request) {
  // Area requests are plain text rather than frames, so they are recognised by their prefix before
  // the frame check.
  if (request.size() >= kAreaMagicLength && std::memcmp(request.data(), kAreaMagic, kAreaMagicLength) == 0)
    return handleAreaRequest(request);
  // An incomplete or corrupt frame gets no reply at all.
  if (!isWholeFrame(request.data(), request.size())) return {};
  // Logged before the address filter, so requests addressed to other controllers appear in the log
  // too.
  log_.push_back({request[2], request.size() - kFrameOverhead});
  // With no address set the model answers frames for every address.
  if (address_ && getU16(request.data() + 3) != *address_) return {};
  return handleFrame(request);
}

// "smart.card.system" + up to five code characters + "L1"/"L8"/"L4" + five
// digits of page number. The code is not checked: any controller code works.
std::vector<uint8_t> ControllerModel::handleAreaRequest(const std::vector<uint8_t>& request) const {
  std::string text(request.begin(), request.end());
  // The length allows the magic, 0 to 5 code characters, 2 for the area and 5 digits: 17 + "ABCDE"
  // + "L1" + "00003" is 29 bytes and asks for page 3 of L1.
  if (text.size() < kAreaMagicLength + 7 || text.size() > kAreaMagicLength + 5 + 7) return {};
  std::string area = text.substr(text.size() - 7, 2);
  std::string digits = text.substr(text.size() - 5);
  if (area != "L1" && area != "L8" && area != "L4") return {};
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  // Five checked digits are at most 99999, so stoul cannot overflow or throw here.
  size_t page = std::stoul(digits);
  auto it = areas_.find(area);
  if (it != areas_.end() && page < it->second.size()) return it->second[page];
  // Past the last page: the header, then a first entry byte of 0xFF.
  std::vector<uint8_t> end(kAreaHeaderSize + 2, 0);
  std::memcpy(end.data(), kAreaMagic, kAreaMagicLength);
  end[kAreaHeaderSize] = 0xFF;
  end[kAreaHeaderSize + 1] = 0xFF;
  return end;
}

std::vector<uint8_t> ControllerModel::handleFrame(const std::vector<uint8_t>& frame) {
  const uint8_t* data = frame.data() + kDataOffset;
  size_t n = frame.size() - kFrameOverhead;
  // The first payload byte is the file type for the commands that take one; an empty payload gives
  // 0.
  uint8_t fileType = n > 0 ? data[0] : 0;
  switch (frame[2]) {
    case CMD_READ_PARAM: {
      // Without a stored controller block the reply is a block of zeros.
      std::vector<uint8_t> block(kControllerBlockSize, 0);
      const auto& file = files_[FILE_CONTROLLER];
      if (!file.empty()) block = file.begin()->second;
      return reply(frame, block);
    }
    case CMD_DELETE_ALL_RECORD:
      records_.clear();
      readPointer_ = 0;
      changed();
      return reply(frame, {});
    // Acknowledged without any change to the model.
    case CMD_RESTART_MACHINE: return reply(frame, {});
    case CMD_READ_STATE: {
      // The state word goes first, followed from offset 2 by the newest queued record, read or
      // not. With an empty queue those bytes stay 0xFF.
      std::vector<uint8_t> out(14, 0xFF);
      putU16(out.data(), state_);
      if (!records_.empty()) std::copy(records_.back().begin(), records_.back().end(), out.begin() + 2);
      return reply(frame, out);
    }
    case CMD_RESTORE_ALL_RECORD: {
      // Rewinding the read pointer makes every queued record unread again. The reply is the total
      // count, capped at 0xFFFF.
      readPointer_ = 0;
      changed();
      std::vector<uint8_t> out(2);
      putU16(out.data(), static_cast<uint16_t>(std::min<size_t>(records_.size(), 0xFFFF)));
      return reply(frame, out);
    }
    case CMD_OPEN_DOOR:
      if (n != 1) return {};
      // The door byte is recorded as given, with no range check.
      openedDoors_.push_back(data[0]);
      changed();
      return reply(frame, {});
    case CMD_READ_VERSION: {
      std::vector<uint8_t> out(2);
      putU16(out.data(), version_);
      return reply(frame, out);
    }
    case CMD_DELETE_FILE:
      if (n != 1) return {};
      if (fileType == FILE_RECORD) {
        // Deleting the record file empties the queue and resets the read pointer together, so the
        // pointer never points past the end.
        records_.clear();
        readPointer_ = 0;
      } else if (isDataFile(fileType)) {
        // A cleared file holds nothing the host sent, so its counters start again
        // from 0: a complete download relies on that.
        files_[fileType].clear();
        counters_[fileType] = {};
      } else {
        // Other file types get no reply and change nothing.
        return {};
      }
      changed();
      return reply(frame, {});
    case CMD_RESET_MACHINE:
      // Clears every data file, counter and record, but leaves the clock, version, state, address
      // and areas as they were.
      for (int t = FILE_EMPLOYEE; t <= FILE_HOLIDAY; ++t) {
        files_[t].clear();
        counters_[t] = {};
      }
      records_.clear();
      readPointer_ = 0;
      changed();
      return reply(frame, {});
    case CMD_UPDATE_TIME: {
      if (n != 7) return {};
      // The weekday sent on the wire is replaced below by one computed from the date.
      DateTimeBlock t = unpackDateTime7(data);
      if (!isValidTime(t)) return {};
      t.week = weekdayOf(2000 + t.year, t.month, t.day);
      clock_ = t;
      changed();
      return reply(frame, {});
    }
    case CMD_READ_TIME: {
      std::vector<uint8_t> out(7);
      packDateTime7(clock_, out.data());
      return reply(frame, out);
    }
    case CMD_READ_RECORD_COUNT: {
      if (n != 1) return {};
      size_t count;
      // For records the count is only the unread ones past the read pointer.
      if (fileType == FILE_RECORD) count = unreadCount();
      else if (isDataFile(fileType)) count = files_[fileType].size();
      else return {};
      std::vector<uint8_t> out(2);
      putU16(out.data(), static_cast<uint16_t>(std::min<size_t>(count, 0xFFFF)));
      return reply(frame, out);
    }
    case CMD_READ_DATA: {
      // The payload is the file type, a 16-bit start index and a one-byte count: 4 bytes in all.
      if (n != 4 || (!isDataFile(fileType) && fileType != FILE_RECORD)) return {};
      std::vector<uint8_t> out = readData(fileType, getU16(data + 1), data[3]);
      // An answer too large for one frame comes back empty and gets no reply.
      if (out.empty()) return {};
      return reply(frame, out);
    }
    case CMD_WRITE_READ_COUNT:
      if (n != 3) return {};
      if (fileType == FILE_RECORD) {
        // Advances the read pointer, clamped to the queue size: with 10 records, the pointer at 8
        // and an advance of 5, it stops at 10. Other file types are acknowledged without any
        // change.
        readPointer_ = std::min(records_.size(), readPointer_ + getU16(data + 1));
        changed();
      }
      return reply(frame, {});
    case CMD_ADD_RECORD:
      // After the file type the payload holds whole entries; a refused payload gets no reply.
      if (n < 1 || !addRecords(fileType, data + 1, n - 1)) return {};
      return reply(frame, {});
    case CMD_DELETE_RECORD:
      if (n < 1 || !deleteRecords(fileType, data + 1, n - 1)) return {};
      return reply(frame, {});
    case CMD_READ_ADD_DEL: {
      if (n != 1 || !isDataFile(fileType)) return {};
      std::vector<uint8_t> out(9);
      // Reply layout: the file type, then the add counter and the delete counter, 4 bytes each.
      out[0] = fileType;
      putU32(out.data() + 1, counters_[fileType].add);
      putU32(out.data() + 5, counters_[fileType].del);
      return reply(frame, out);
    }
    case CMD_WRITE_ADD_DEL:
      if (n != 9 || !isDataFile(fileType)) return {};
      // The host sets both counters at once, which later reads report back.
      counters_[fileType] = {getU32(data + 1), getU32(data + 5)};
      changed();
      return reply(frame, {});
    default: return {};
  }
}

// Byte 0 echoes the file type (the host ignores it), then `count` slots of
// the file's wire size from `start`; the record file counts from the read
// pointer. Empty when the answer would not fit one frame.
std::vector<uint8_t> ControllerModel::readData(uint8_t fileType, uint16_t start, uint8_t count) const {
  // The slot width is the protocol record size, whatever card size is configured.
  size_t size = recordSize(fileType);
  // Also covers count 0, which gives an answer holding just the type byte.
  if (1 + size_t{count} * size > kMaxFrameData) return {};
  // Slots with no entry behind them stay filled with 0xFF.
  std::vector<uint8_t> out(1 + size_t{count} * size, 0xFF);
  out[0] = fileType;
  std::vector<const uint8_t*> slots;
  if (fileType == FILE_RECORD) {
    // Records are taken from the read pointer on, so start 0 means the first unread record.
    for (size_t i = readPointer_; i < records_.size(); ++i) slots.push_back(records_[i].data());
  } else {
    for (const auto& [key, image] : files_[fileType]) slots.push_back(image.data());
  }
  // A start past the last entry leaves every slot at 0xFF rather than failing.
  for (size_t i = 0; i < count && size_t{start} + i < slots.size(); ++i)
    std::memcpy(out.data() + 1 + i * size, slots[start + i], size);  // card holders: the 12-byte head
  return out;
}

bool ControllerModel::addRecords(uint8_t fileType, const uint8_t* payload, size_t length) {
  size_t size = entrySize(fileType);
  // The payload must be a nonzero whole number of entries: with 12-byte entries, 24 bytes add two
  // and 18 bytes are refused.
  if (size == 0 || length == 0 || length % size != 0) return false;
  for (size_t at = 0; at < length; at += size)
    files_[fileType][keyOf(fileType, payload + at)] = std::vector<uint8_t>(payload + at, payload + at + size);
  changed();
  return true;
}

// Holiday keys arrive 2 bytes wide from the synchronisation engine and 4 bytes
// wide from the device object. Holiday numbers are 16-bit, so a 4-byte key has
// a zero upper half: a payload whose every 4-byte group starts with two zero
// bytes is read as 4-byte keys, any other even payload as 2-byte keys. (Two
// 2-byte keys whose first is 0 read the same as one 4-byte key; holiday 0 is
// the one number this cannot tell apart.)
bool ControllerModel::deleteRecords(uint8_t fileType, const uint8_t* keys, size_t length) {
  // Accepted as done without changing anything, and without calling changed().
  if (fileType == FILE_CONTROLLER || fileType == FILE_RECORD) return true;  // nothing deletable by key
  if (!isDataFile(fileType)) return false;
  size_t width = deleteKeyWidth(fileType);
  if (fileType == FILE_HOLIDAY) {
    bool wide = length % 4 == 0;
    // 00 00 00 05 is read as one 4-byte key, deleting holiday 5. 00 05 00 07 fails the zero test,
    // so it is read as the 2-byte keys 5 and 7.
    for (size_t at = 0; wide && at < length; at += 4) wide = keys[at] == 0 && keys[at + 1] == 0;
    width = wide ? 4 : 2;
  }
  // An empty payload, or one that does not split into whole keys, is refused.
  if (length == 0 || length % width != 0) return false;
  for (size_t at = 0; at < length; at += width) {
    uint32_t key = 0;
    // Keys are assembled high byte first: 00 05 gives 5.
    for (size_t i = 0; i < width; ++i) key = (key << 8) | keys[at + i];
    // A key that is not stored is simply skipped; the request still succeeds.
    files_[fileType].erase(key);
  }
  changed();
  return true;
}

}  // namespace zentu::sim
