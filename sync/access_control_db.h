// The worker context of one synchronisation job: its own database connection
// and result set, the link to the selected controller, and the procedures that
// bring one controller file up to date or collect its access records.
//
// Everything here runs on the job's worker thread. The only thing shared with
// other threads is the stop flag (read) and the progress counters (written).
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "db/oledb2.h"
#include "protocol/link.h"

namespace zentu::sync {

class UnacknowledgedRecords;

// What the controller row says about reaching the controller.
struct ControllerEndpoint {
  int protocol = 0;  // 2 UDP, 3 serial
  std::string clientIp;
  std::string serverIp;
  int16_t comPort = 0;
  long comBaud = 0;
};

// Opens a link to a controller; nullptr when it cannot be opened.
using LinkFactory = std::function<std::unique_ptr<protocol::ControllerLink>(const ControllerEndpoint&)>;

// The links that production uses: UDP to client_ip:controllerPort from
// server_ip:localPort, serial on comport at combaud. The ports are parameters
// only so that tests can run beside other users of the fixed ports.
LinkFactory productionLinks(uint16_t controllerPort = 4000, uint16_t localPort = 8839);

class CAccessControlDb {
 public:
  // Opens the connection. Throws oledb2::CADOException when it cannot be opened.
  CAccessControlDb(const std::string& connectionString, LinkFactory links, const std::atomic<bool>& stop);
  ~CAccessControlDb();
  CAccessControlDb(const CAccessControlDb&) = delete;
  CAccessControlDb& operator=(const CAccessControlDb&) = delete;

  // Reads the controller row by coding and opens its link when its protocol is
  // the wanted one.
  bool selectController(int32_t coding, int wantedProtocol);
  // Why the last selectController gave false, for the log.
  const std::string& notSelectedBecause() const { return notSelectedBecause_; }
  // Empties file type t on the controller and zeroes its counters in the row.
  bool clearFile(int fileType);
  // Incremental download of one file type (1..6); false for other types.
  bool downloadFile(int fileType, std::atomic<uint32_t>& total, std::atomic<uint32_t>& done);
  // Takes up to `limit` access records into the record tables.
  bool collectRecords(int32_t limit, std::atomic<uint32_t>& total, std::atomic<uint32_t>& done);
  // Closes the result set, the link and the connection.
  void close();

  bool stopRequested() const { return stop_.load(); }

 public:
  // How a paged file type is queried and packed; defined with the procedures.
  struct FileRules;

 private:
  static const FileRules* rulesFor(int fileType);
  bool downloadPaged(int fileType, std::atomic<uint32_t>& total, std::atomic<uint32_t>& done);
  bool downloadOneByOne(int fileType, std::atomic<uint32_t>& total, std::atomic<uint32_t>& done);
  bool downloadControllerBlock(std::atomic<uint32_t>& total, std::atomic<uint32_t>& done);
  // The link command that carries one page: AddRecord or DeleteRecord.
  using PageCommand = bool (protocol::ControllerLink::*)(long, uint8_t, const uint8_t*, size_t);
  // Sends the rows of `query` in pages of pageRows: takeRow writes the current
  // row's bytes (rowWidth of them) and moves the counter they stand for; after
  // each page the counters go to the controller and its row. Stops at the first
  // failure or stop request; returns whether the last command succeeded.
  bool sendPaged(const std::string& query, int fileType, size_t pageRows, size_t rowWidth, uint8_t* buffer,
                 PageCommand send, const std::function<void(uint8_t*)>& takeRow, std::atomic<uint32_t>& total,
                 std::atomic<uint32_t>& done);
  bool deletionPhase(const FileRules& rules, std::atomic<uint32_t>& total, std::atomic<uint32_t>& done);
  bool takeMarker(const FileRules& rules);
  // Reads the controller's counters of a file and makes the row's copy agree:
  // after a counter write whose reply was lost the controller has the new
  // counters while the row kept the old ones.
  bool readCounters(int fileType);
  void mirrorCounters(int fileType);
  bool writeCounters(int fileType);
  // Record images built from the current row; return the row's add index.
  uint32_t buildCardHolder(uint8_t* out);
  uint32_t buildDoor(uint8_t* out);
  uint32_t buildPermission(uint8_t* out);
  uint32_t buildTimeScale(uint8_t* out);
  uint32_t buildHoliday(uint8_t* out);
  void buildControllerBlock(uint8_t* out);
  // One record of the collection: its database rows.
  void storeAccessRecord(const uint8_t* record);
  long lookupControllerKey();
  // The collection's commands, each taking only a reply that answers it.
  static constexpr uint16_t kReadGroup = 4;
  using RecordGroup = std::array<uint8_t, kReadGroup * 12>;
  bool readRecordCount(uint16_t& count);
  bool readRecordGroup(uint16_t start, uint8_t* group, std::set<RecordGroup>& groupsTaken);
  bool acknowledgeRecords(uint16_t count);
  void adoptAsNew(UnacknowledgedRecords& held, size_t matched);

  // Runs one device command unless a stop was asked for; keeps its result and
  // when it ended.
  template <typename Command>
  bool command(Command&& run) {
    lastOk_ = !stopRequested() && run(*link_);
    lastCommandEnd_ = std::chrono::steady_clock::now();
    return lastOk_;
  }
  // Leaves the link quiet for `pause` since the last command ended before the
  // next one goes out. The work done since then (storing the records just
  // read) counts towards it, so it no longer adds to every pause; the
  // controller still sees at least `pause` between commands.
  void pauseSinceLastCommand(std::chrono::milliseconds pause);

  oledb2::CADODatabase database_;
  std::unique_ptr<oledb2::CADORecordset> recordset_;
  LinkFactory links_;
  const std::atomic<bool>& stop_;
  std::unique_ptr<protocol::ControllerLink> link_;
  bool connected_ = false;

  long mjkzqbh_ = 0;
  int32_t coding_ = 0;
  int protocol_ = 0;
  uint16_t address_ = 0;
  uint32_t addCounter_ = 0;
  uint32_t delCounter_ = 0;
  bool lastOk_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastCommandEnd_;  // none before the first command
  std::string notSelectedBecause_;
  // The controller key as the collection re-reads it for each record.
  long recordMjkzqbh_ = 0;
};

}  // namespace zentu::sync
