// A simulated door controller: answers request frames from its own memory.
//
// Holds the six data files keyed as a controller keys them (card number, door
// number, permission number, time-scale number, holiday number, one controller
// block), their add/delete counters, the access-record queue with its read
// pointer, the clock, state and version, and the raw data areas L1/L8/L4 of
// the extraction exchange. Knows nothing of sockets or terminals.
//
// Behaviour the protocol leaves to the controller, chosen here:
// - 'G' stores each record under its key, replacing an entry with the same
//   key; counters change through 'L' (they are the host's bookkeeping) and are
//   reset with the file by '8' and '9'.
// - 'H' removes the entries with the given keys; unknown keys are ignored.
//   Holiday keys come 2 or 4 bytes wide (see deleteHolidays in the .cpp).
// - 'E' on the record file reads relative to the read pointer; 'F' advances
//   the pointer by its value (never past the end); '5' sets it back to 0 and
//   answers the number of records held; '2' empties the queue.
// - '8' empties one file (type 7: the record queue); '9' empties all files,
//   counters and records; '3' changes nothing.
// - Slots past the end of a file read as 0xFF bytes (an empty access-record
//   slot has year 0xFF).
// - 'B' answers the stored clock with the weekday computed from its date.
// - A request for another address, a malformed frame or a payload that is not
//   whole records or keys gets no answer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/layouts.h"

namespace zentu::sim {

class StateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using RecordBytes = std::array<uint8_t, 12>;

class ControllerModel {
 public:
  struct Counters {
    uint32_t add = 0;
    uint32_t del = 0;
    bool operator==(const Counters&) const = default;
  };
  struct LoggedCommand {
    uint8_t code;
    size_t payloadLength;  // data bytes of the request frame
  };

  ControllerModel();

  // Answers one request (a frame, or a plain-text extraction request); an
  // empty vector means no answer.
  std::vector<uint8_t> handle(const std::vector<uint8_t>& request);

  // Incremented by every change of the state, so callers can tell when to
  // save it.
  uint64_t revision() const { return revision_; }

  // Which address is answered; none answers every address.
  void setAddress(std::optional<uint16_t> address);
  std::optional<uint16_t> address() const { return address_; }
  // Card-holder entries are 12 bytes, or 21 with the holder's name.
  void setCardRecordSize(size_t size);  // 12 or 21, else std::invalid_argument
  size_t cardRecordSize() const { return cardRecordSize_; }
  // Entry size of a file type as stored (1..6), 0 for others.
  size_t entrySize(int fileType) const;

  // Wire images of a file's entries ordered by key (file types 1..6).
  std::vector<std::vector<uint8_t>> entries(int fileType) const;
  // Stores one entry under its key; std::invalid_argument on a wrong size or type.
  void putEntry(int fileType, const std::vector<uint8_t>& image);
  Counters counters(int fileType) const;
  void setCounters(int fileType, Counters counters);

  // Appends an access record; `time` is "YYYY-MM-DD HH:MM:SS" with a year in
  // 2000..2099 (std::invalid_argument otherwise).
  void pushRecord(uint32_t card, const std::string& time, uint8_t door, uint8_t status);
  void pushRecordBytes(const RecordBytes& record);
  const std::vector<RecordBytes>& records() const { return records_; }
  size_t recordCount() const { return records_.size(); }
  size_t readPointer() const { return readPointer_; }
  size_t unreadCount() const { return records_.size() - readPointer_; }

  protocol::DateTimeBlock clock() const { return clock_; }
  void setClock(const std::string& time);  // "YYYY-MM-DD HH:MM:SS"
  uint16_t version() const { return version_; }
  void setVersion(uint16_t v);
  uint16_t state() const { return state_; }
  void setState(uint16_t s);
  const std::vector<uint8_t>& openedDoors() const { return openedDoors_; }

  // Raw reply pages of an extraction area ("L1", "L8", "L4").
  void setAreaPages(const std::string& area, std::vector<std::vector<uint8_t>> pages);
  std::vector<std::vector<uint8_t>> areaPages(const std::string& area) const;

  // Command codes and payload lengths of the frames answered or refused, in
  // order of arrival (frames for another address included; text requests not).
  const std::vector<LoggedCommand>& commandLog() const { return log_; }
  void clearCommandLog() { log_.clear(); }

  // The whole state as JSON text, and back. loadJson replaces the state only
  // when the whole text is valid; otherwise it throws StateError naming the
  // problem and leaves the model as it was.
  std::string saveJson() const;
  void loadJson(const std::string& text);

 private:
  std::vector<uint8_t> handleFrame(const std::vector<uint8_t>& frame);
  std::vector<uint8_t> handleAreaRequest(const std::vector<uint8_t>& request) const;
  std::vector<uint8_t> readData(uint8_t fileType, uint16_t start, uint8_t count) const;
  bool addRecords(uint8_t fileType, const uint8_t* payload, size_t length);
  bool deleteRecords(uint8_t fileType, const uint8_t* keys, size_t length);
  void changed() { ++revision_; }
  uint32_t keyOf(int fileType, const uint8_t* image) const;

  std::optional<uint16_t> address_;
  size_t cardRecordSize_ = 12;
  std::map<uint32_t, std::vector<uint8_t>> files_[7];  // index 1..6
  Counters counters_[7];
  std::vector<RecordBytes> records_;
  size_t readPointer_ = 0;
  protocol::DateTimeBlock clock_;
  uint16_t version_ = 0x0102;
  uint16_t state_ = 0;
  std::vector<uint8_t> openedDoors_;
  std::map<std::string, std::vector<std::vector<uint8_t>>> areas_;
  std::vector<LoggedCommand> log_;
  uint64_t revision_ = 0;
};

// "YYYY-MM-DD HH:MM:SS" (year 2000..2099) into a date-time block with its
// weekday; false when the text is not such a time.
bool parseRecordTime(const std::string& text, protocol::DateTimeBlock& out);
std::string formatRecordTime(const protocol::DateTimeBlock& t);
// Whether the first six bytes of a block form a valid time in 2000..2099.
bool isValidTime(const protocol::DateTimeBlock& t);

}  // namespace zentu::sim
