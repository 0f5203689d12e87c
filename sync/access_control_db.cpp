/*
 * Drives one access-control controller from a database. The constructor opens the connection and a
 * recordset. selectController reads the controller's row from MJ_HARDWARE_MJKZQCS and opens a link
 * through the LinkFactory. clearFile and downloadFile then work with that controller's address and
 * coding, and close releases the recordset, the link and the database. A shared stop flag is
 * checked before slow steps, so a stop can skip opening the link or sending a clear.
 */
#include "sync/access_control_db.h"

#include "platform/common/strprintf.h"
#include "protocol/serial_port.h"
#include "sync/controller_images.h"

namespace zentu::sync {

// Protocol 2 gives a UDP link to the row's client IP from its server IP on the captured ports. Any
// other protocol gives a serial link. A failed Connect returns null, which selectController treats
// as not connected.
LinkFactory productionLinks(uint16_t controllerPort, uint16_t localPort) {
  return [controllerPort, localPort](const ControllerEndpoint& e) -> std::unique_ptr<protocol::ControllerLink> {
    if (e.protocol == 2) {
      auto link = std::make_unique<protocol::UdpLink>();
      if (!link->Connect(e.clientIp, controllerPort, e.serverIp, localPort)) return nullptr;
      return link;
    }
    auto link = std::make_unique<protocol::SerialLink>();
    if (!link->Connect(e.comPort, e.comBaud)) return nullptr;
    return link;
  };
}

CAccessControlDb::CAccessControlDb(const std::string& connectionString, LinkFactory links,
                                   const std::atomic<bool>& stop)
    : links_(std::move(links)), stop_(stop) {
  // The connection string carries everything; the user and password passed are empty.
  database_.Open(connectionString, "", "");
  recordset_ = std::make_unique<oledb2::CADORecordset>(&database_);
}

CAccessControlDb::~CAccessControlDb() { close(); }

// The query only returns rows with protocol above 1, so a wanted protocol of 0 or 1 is never
// selected. The first matching row is used. notSelectedBecause_ is overwritten at each stage, so
// it names the last stage reached: for example, row 5 with protocol 3 when 2 is wanted gives
// "controller row 5 has protocol 3, not 2".
bool CAccessControlDb::selectController(int32_t coding, int wantedProtocol) {
  coding_ = coding;
  address_ = controllerAddress(coding);
  recordset_->Open(strprintf("select mjkzqbh,client_ip,server_ip,port, protocol,comport, combaud from "
                             "MJ_HARDWARE_MJKZQCS where coding=%d and protocol>1",
                             coding));
  bool selected = false;
  notSelectedBecause_ = strprintf("no controller row with coding %d and protocol above 1", coding);
  if (!recordset_->IsEOF()) {
    ControllerEndpoint endpoint;
    recordset_->FieldValue("mjkzqbh", mjkzqbh_);
    recordset_->FieldValue("protocol", endpoint.protocol);
    protocol_ = endpoint.protocol;
    if (endpoint.protocol == wantedProtocol) {
      if (endpoint.protocol == 2) {
        recordset_->FieldValue("client_ip", endpoint.clientIp);
        recordset_->FieldValue("server_ip", endpoint.serverIp);
      } else {
        int port = 0;
        recordset_->FieldValue("comport", port);
        // The database value is read as int and narrowed to the int16 that the endpoint holds.
        endpoint.comPort = static_cast<int16_t>(port);
        recordset_->FieldValue("combaud", endpoint.comBaud);
      }
      // The row is read; the link may take a while to open.
      recordset_->Close();
      // A stop leaves link_ empty, so connected_ and the result are false.
      if (!stopRequested()) link_ = links_(endpoint);
      connected_ = link_ != nullptr;
      selected = connected_;
      notSelectedBecause_ =
          endpoint.protocol == 2
              ? strprintf("UDP link to client_ip \"%s\" from server_ip \"%s\" not opened", endpoint.clientIp.c_str(),
                          endpoint.serverIp.c_str())
              : strprintf("serial link on comport %d (COM%d) at %ld baud not opened", endpoint.comPort,
                          protocol::comNumberOfIndex(endpoint.comPort), endpoint.comBaud);
      // A stop overrides the link message, whether it came before or during the open.
      if (stopRequested()) notSelectedBecause_ = "stopped";
    } else {
      notSelectedBecause_ = strprintf("controller row %d has protocol %d, not %d", coding, protocol_, wantedProtocol);
    }
  }
  // On success, the reason string is left empty.
  if (selected) notSelectedBecause_.clear();
  recordset_->Close();
  return selected;
}

bool CAccessControlDb::clearFile(int fileType) {
  const auto type = static_cast<uint8_t>(fileType);
  // A stop asked for before the clear sends nothing, so the controller keeps its
  // file and the row keeps its counters.
  if (stopRequested()) return false;
  // The controller takes the file type as a byte, while the SQL below uses the int to name
  // columns: a fileType of 2 clears add2 and dele2.
  bool cleared = command([&](protocol::ControllerLink& l) { return l.DeleteFile(address_, type); });
  // The row mirrors the controller's counters. It is zeroed whatever the reply
  // said: the controller may have emptied the file although its reply was lost.
  database_.Execute(
      strprintf("update MJ_HARDWARE_MJKZQCS set add%d=0,dele%d=0 where coding=%d", fileType, fileType, coding_));
  return cleared;
}

// File types 1, 4 and 6 go out in pages, 2 and 5 one record at a time, and 3 as one controller
// block. Any other type returns false without touching total or done.
bool CAccessControlDb::downloadFile(int fileType, std::atomic<uint32_t>& total, std::atomic<uint32_t>& done) {
  switch (fileType) {
    case 1:
    case 4:
    case 6:
      return downloadPaged(fileType, total, done);
    case 2:
    case 5:
      return downloadOneByOne(fileType, total, done);
    case 3:
      return downloadControllerBlock(total, done);
    default:
      return false;
  }
}

// The recordset and the link are reset after closing, so a second call, such as the destructor
// after an explicit close, skips them.
void CAccessControlDb::close() {
  if (recordset_) {
    recordset_->Close();
    recordset_.reset();
  }
  if (link_) {
    link_->Close();
    link_.reset();
  }
  connected_ = false;
  database_.Close();
}

}  // namespace zentu::sync
