// Both links against the simulated controller: every command over UDP on
// 127.0.0.1 and over a pseudo-terminal, plus the transport rules that only
// show on a real socket or terminal.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "platform/common/testing/log_capture.h"
#include "protocol/frame.h"
#include "protocol/layouts.h"
#include "protocol/link.h"
#include "protocol/udp_transport.h"
#include "tools/simulator/sim_server.h"

using namespace zentu::protocol;
using zentu::sim::ControllerModel;
using zentu::sim::FaultSettings;
using zentu::sim::SimulatorServer;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

// 0x1234 is 4660 in decimal, which is how the failure log names this controller, and it appears as
// 12 34 inside each logged frame.
constexpr long kAddress = 0x1234;

// A simulator served from a thread for the lifetime of the object.
class RunningSimulator {
 public:
  // UDP is bound to port 0 so the system picks a free port, read back through port(). For serial,
  // the simulator links its side as com5 in the given folder. The thread starts only after every
  // open, so run() serves a ready server.
  RunningSimulator(ControllerModel& model, FaultSettings faults, bool udp, const std::string& serialDir)
      : server_(model, faults) {
    std::string error;
    if (udp) {
      EXPECT_TRUE(server_.openUdp("127.0.0.1", 0, error)) << error;
    }
    if (!serialDir.empty()) {
      EXPECT_TRUE(server_.openSerial(error)) << error;
      EXPECT_TRUE(server_.linkCom(serialDir, 5, error)) << error;
    }
    thread_ = std::thread([this] { server_.run(); });
  }
  // stop() must come before join(), otherwise the serving thread never returns and the destructor
  // blocks.
  ~RunningSimulator() {
    server_.stop();
    thread_.join();
  }
  uint16_t port() const { return server_.udpPort(); }

 private:
  SimulatorServer server_;
  std::thread thread_;
};

// Binding to port 0 lets the system choose an unused loopback port. The socket is closed before
// returning so the caller can bind that number itself.
uint16_t freeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

enum class Transport { Udp, Serial };

// A model, a simulator serving it and a connected link of the chosen kind.
class LinkFixture {
 public:
  // For serial, the unique folder is put in ZENTU_SERIAL_DIR before the simulator links com5 into
  // it and before SerialLink looks it up. Index 4 opens com5, since indexes count from com1 at 0.
  // The UDP link binds a known local port so tests can send datagrams straight to it.
  LinkFixture(Transport transport, FaultSettings faults = {}) {
    model.setAddress(static_cast<uint16_t>(kAddress));
    if (transport == Transport::Serial) {
      char tmpl[] = "/tmp/zentu-link-XXXXXX";
      serialDir_ = mkdtemp(tmpl);
      setenv("ZENTU_SERIAL_DIR", serialDir_.c_str(), 1);
    }
    sim_ = std::make_unique<RunningSimulator>(model, faults, transport == Transport::Udp, serialDir_);
    if (transport == Transport::Udp) {
      localPort = freeUdpPort();
      auto udp = std::make_unique<UdpLink>();
      EXPECT_TRUE(udp->Connect("127.0.0.1", sim_->port(), "127.0.0.1", localPort));
      link = std::move(udp);
    } else {
      auto serial = std::make_unique<SerialLink>();
      EXPECT_TRUE(serial->Connect(4, 115200));  // COM5
      link = std::move(serial);
    }
  }
  // The link is closed first, then the simulator is stopped. The folder holding the device link is
  // removed only after both are gone.
  ~LinkFixture() {
    link.reset();
    sim_.reset();
    if (!serialDir_.empty()) {
      unsetenv("ZENTU_SERIAL_DIR");
      fs::remove_all(serialDir_);
    }
  }
  ControllerModel model;
  std::unique_ptr<ControllerLink> link;
  uint16_t localPort = 0;

 private:
  std::string serialDir_;
  std::unique_ptr<RunningSimulator> sim_;
};

// Bytes count upward from 'from' and wrap past 255 because of the cast.
Bytes sequence(size_t n, uint8_t from) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

// Each case sets up the model, drives one or more link commands, then checks both the decoded
// results and the model's new state.
struct CommandCase {
  const char* name;
  std::function<void(ControllerLink&, ControllerModel&)> run;
};

const CommandCase kCommands[] = {
    {"ReadVersion",
     [](ControllerLink& l, ControllerModel& m) {
       // The version comes back as one 16-bit value, 0x0203, not as two separate bytes.
       m.setVersion(0x0203);
       uint16_t v = 0;
       ASSERT_TRUE(l.ReadVersion(kAddress, v));
       EXPECT_EQ(v, 0x0203);
     }},
    {"UpdateTime then ReadTime",
     [](ControllerLink& l, ControllerModel&) {
       // The seven bytes use the date-time layout with the weekday last. ReadTime must return them
       // unchanged.
       const uint8_t set[7] = {26, 3, 5, 8, 7, 9, 5};
       ASSERT_TRUE(l.UpdateTime(kAddress, set));
       uint8_t got[7] = {};
       ASSERT_TRUE(l.ReadTime(kAddress, got));
       EXPECT_EQ(Bytes(got, got + 7), Bytes(set, set + 7));
     }},
    {"ReadParam",
     [](ControllerLink& l, ControllerModel& m) {
       // 61 bytes is the size of a packed controller block.
       m.putEntry(FILE_CONTROLLER, sequence(61, 1));
       uint8_t block[61];
       ASSERT_TRUE(l.ReadParam(kAddress, block));
       EXPECT_EQ(Bytes(block, block + 61), sequence(61, 1));
     }},
    {"ReadState",
     [](ControllerLink& l, ControllerModel& m) {
       m.setState(0x0102);
       // ReadState returns the state word and the newest record, so the 12 bytes are compared
       // against the model's last stored record.
       m.pushRecord(12345, "2026-03-05 08:07:09", 1, 0);
       uint16_t state = 0;
       uint8_t rec[12];
       ASSERT_TRUE(l.ReadState(kAddress, state, rec));
       EXPECT_EQ(state, 0x0102);
       EXPECT_EQ(Bytes(rec, rec + 12), Bytes(m.records().back().begin(), m.records().back().end()));
     }},
    {"OpenDoor",
     [](ControllerLink& l, ControllerModel& m) {
       ASSERT_TRUE(l.OpenDoor(kAddress, 2));
       EXPECT_EQ(m.openedDoors(), Bytes{2});
     }},
    {"AddRecord, ReadRecordCount, ReadData, DeleteRecord",
     [](ControllerLink& l, ControllerModel& m) {
       // Two 12-byte employee images are sent in one AddRecord and must become two separate
       // entries.
       Bytes two = sequence(12, 0x10);
       Bytes second = sequence(12, 0x40);
       two.insert(two.end(), second.begin(), second.end());
       ASSERT_TRUE(l.AddRecord(kAddress, FILE_EMPLOYEE, two.data(), two.size()));
       ASSERT_EQ(m.entries(FILE_EMPLOYEE).size(), 2u);
       uint16_t count = 0;
       ASSERT_TRUE(l.ReadRecordCount(kAddress, FILE_EMPLOYEE, count));
       EXPECT_EQ(count, 2);
       uint8_t out[24];
       ASSERT_TRUE(l.ReadData(kAddress, FILE_EMPLOYEE, 0, 2, out));
       EXPECT_EQ(Bytes(out, out + 24), two);
       // Only the first four bytes of the first record, its card number in the employee layout,
       // are sent, and they select that entry for deletion.
       ASSERT_TRUE(l.DeleteRecord(kAddress, FILE_EMPLOYEE, two.data(), 4));
       ASSERT_EQ(m.entries(FILE_EMPLOYEE).size(), 1u);
       EXPECT_EQ(m.entries(FILE_EMPLOYEE)[0], second);
     }},
    {"WriteAddDel then ReadAddDel",
     [](ControllerLink& l, ControllerModel& m) {
       // 4294967295 is the largest 32-bit value, so both counters must travel at full width.
       ASSERT_TRUE(l.WriteAddDel(kAddress, FILE_HOLIDAY, 4294967295u, 7));
       EXPECT_EQ(m.counters(FILE_HOLIDAY), (ControllerModel::Counters{4294967295u, 7}));
       uint32_t add = 0, del = 0;
       ASSERT_TRUE(l.ReadAddDel(kAddress, FILE_HOLIDAY, add, del));
       EXPECT_EQ(add, 4294967295u);
       EXPECT_EQ(del, 7u);
     }},
    {"record collection: count, read, advance, restore, delete all",
     [](ControllerLink& l, ControllerModel& m) {
       // The records carry cards 101, 102 and 103. Index 1 with a count of 2 reads 102 and 103.
       // After the read pointer moves to 2, index 0 is card 103. RestoreAllRecord reports all 3
       // again and resets the pointer to 0.
       for (uint32_t card = 1; card <= 3; ++card) m.pushRecord(card + 100, "2026-03-05 08:00:00", 1, 0);
       uint16_t count = 0;
       ASSERT_TRUE(l.ReadRecordCount(kAddress, FILE_RECORD, count));
       EXPECT_EQ(count, 3);
       uint8_t recs[24];
       ASSERT_TRUE(l.ReadData(kAddress, FILE_RECORD, 1, 2, recs));
       EXPECT_EQ(unpackAccessRecord(recs).cardNo, 102u);
       EXPECT_EQ(unpackAccessRecord(recs + 12).cardNo, 103u);
       ASSERT_TRUE(l.WriteReadCount(kAddress, FILE_RECORD, 2));
       EXPECT_EQ(m.readPointer(), 2u);
       ASSERT_TRUE(l.ReadData(kAddress, FILE_RECORD, 0, 1, recs));
       EXPECT_EQ(unpackAccessRecord(recs).cardNo, 103u);  // indexes count from the pointer
       ASSERT_TRUE(l.RestoreAllRecord(kAddress, count));
       EXPECT_EQ(count, 3);
       EXPECT_EQ(m.readPointer(), 0u);
       ASSERT_TRUE(l.DeleteAllRecord(kAddress));
       EXPECT_EQ(m.recordCount(), 0u);
     }},
    {"DeleteFile",
     [](ControllerLink& l, ControllerModel& m) {
       m.putEntry(FILE_DOOR, sequence(40, 1));
       ASSERT_TRUE(l.DeleteFile(kAddress, FILE_DOOR));
       EXPECT_TRUE(m.entries(FILE_DOOR).empty());
     }},
    {"RestartMachine and ResetMachine",
     [](ControllerLink& l, ControllerModel& m) {
       // A restart keeps stored entries, while a reset clears them.
       m.putEntry(FILE_PERMISSION, {0, 1, 0, 2});
       ASSERT_TRUE(l.RestartMachine(kAddress));
       EXPECT_EQ(m.entries(FILE_PERMISSION).size(), 1u);
       ASSERT_TRUE(l.ResetMachine(kAddress));
       EXPECT_TRUE(m.entries(FILE_PERMISSION).empty());
     }},
};

class EveryCommand : public ::testing::TestWithParam<Transport> {};

}  // namespace

// Each command gets a fresh fixture so no model state or stray reply carries into the next case.
// SCOPED_TRACE names the failing case.
TEST_P(EveryCommand, AnsweredAndDecoded) {
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(c.name);
    LinkFixture f(GetParam());
    ASSERT_TRUE(f.link->IsConnected());
    c.run(*f.link, f.model);
  }
}

// The name generator turns the parameter into the suffix Udp or Serial.
INSTANTIATE_TEST_SUITE_P(Links, EveryCommand, ::testing::Values(Transport::Udp, Transport::Serial),
                         [](const auto& info) { return info.param == Transport::Udp ? "Udp" : "Serial"; });

// Only the second reply is corrupted, so the first read succeeds. The refused read must leave v at
// its old value.
TEST(UdpLinkTest, ChecksumMismatchIsRejected) {
  FaultSettings corrupt;
  corrupt.corruptEvery = 2;  // the second reply
  LinkFixture f(Transport::Udp, corrupt);
  uint16_t v = 0xAAAA;
  EXPECT_TRUE(f.link->ReadVersion(kAddress, v));
  v = 0xAAAA;
  EXPECT_FALSE(f.link->ReadVersion(kAddress, v));
  EXPECT_EQ(v, 0xAAAA);
}

// Every reply is corrupted and arrives in three pieces 30 ms apart. The serial link still joins
// the pieces and decodes the value.
TEST(SerialLinkTest, ChecksumIsNotTestedAndSplitRepliesAreAssembled) {
  FaultSettings faults;
  faults.corruptEvery = 1;
  faults.splitPieces = 3;
  faults.splitPauseMs = 30;
  LinkFixture f(Transport::Serial, faults);
  f.model.setVersion(0x0506);
  uint16_t v = 0;
  EXPECT_TRUE(f.link->ReadVersion(kAddress, v));
  EXPECT_EQ(v, 0x0506);
}

// Connecting an open link again succeeds and keeps its port. Another link is refused while the
// port is held. After Close, the first link fails commands and the port can be opened by the
// other.
TEST(SerialLinkTest, ConnectTwiceKeepsThePortAndCloseReleasesIt) {
  LinkFixture f(Transport::Serial);
  auto& serial = static_cast<SerialLink&>(*f.link);
  EXPECT_TRUE(serial.Connect(4, 9600));
  SerialLink other;
  EXPECT_FALSE(other.Connect(4, 9600));  // held by the first link
  serial.Close();
  EXPECT_FALSE(serial.IsConnected());
  uint16_t v;
  EXPECT_FALSE(serial.ReadVersion(kAddress, v));
  EXPECT_TRUE(other.Connect(4, 9600));
  EXPECT_TRUE(other.ReadVersion(kAddress, v));
}

// The stale frame is a well-formed ReadVersion reply. If the link took it as the answer, v would
// read 0x0999 instead of 0x0203.
TEST(UdpLinkTest, OneStaleDatagramIsDrainedBeforeTheRequest) {
  LinkFixture f(Transport::Udp);
  f.model.setVersion(0x0203);
  // A late answer from an earlier exchange: a valid frame with another value.
  const uint8_t old[2] = {0x09, 0x99};
  Bytes stale = buildFrame('7', kAddress, old, 2);
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(f.localPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(sendto(fd, stale.data(), stale.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(stale.size()));
  close(fd);
  uint16_t v = 0;
  ASSERT_TRUE(f.link->ReadVersion(kAddress, v));
  EXPECT_EQ(v, 0x0203);
}

// No reply arrives for that address, so the link fails after its wait and leaves v unchanged.
TEST(UdpLinkTest, SilentControllerTimesOut) {
  LinkFixture f(Transport::Udp);
  uint16_t v = 0x7777;
  EXPECT_FALSE(f.link->ReadVersion(kAddress + 1, v));  // nobody answers that address
  EXPECT_EQ(v, 0x7777);
}

TEST(UdpLinkTest, BindConflictAndUnopenedLink) {
  uint16_t port = freeUdpPort();
  UdpLink first, second;
  ASSERT_TRUE(first.Connect("127.0.0.1", 9, "127.0.0.1", port));
  EXPECT_TRUE(first.Connect("127.0.0.1", 9, "127.0.0.1", port));  // already connected
  EXPECT_FALSE(second.Connect("127.0.0.1", 9, "127.0.0.1", port));
  EXPECT_FALSE(second.Connect("127.0.0.1", 9, "192.0.2.1", 0));  // not an address of this machine
  UdpLink never;
  uint16_t v;
  EXPECT_FALSE(never.ReadVersion(1, v));
}

// A hand-driven controller socket answers with crafted datagrams; none of them
// may be read past its end or past the command's capacity.
TEST(UdpLinkTest, OversizeAndTruncatedRepliesFail) {
  int controller = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(controller, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(controller, reinterpret_cast<sockaddr*>(&a), &len);

  Bytes good = {0x02, 0x08, 0x37, 0x00, 0x01, 0x01, 0x02, 0xBB, 0x03};
  Bytes longFrame = buildFrame('7', 1, sequence(20, 1).data(), 20);  // valid but over the 10-byte capacity
  struct Case {
    const char* name;
    Bytes reply;
    bool ok;
  };
  const Case cases[] = {
      {"well formed", good, true},
      {"length byte beyond the datagram", {0x02, 0xFF, 0x37, 0x00, 0x01, 0x01, 0x02, 0xBB, 0x03}, false},
      {"longer than the capacity", longFrame, false},
      {"too short for a frame", {0x02, 0x03, 0x37}, false},
  };
  UdpLink link;
  // Local port 0 lets the link take any free port, because replies go back to whatever address the
  // request came from.
  ASSERT_TRUE(link.Connect("127.0.0.1", ntohs(a.sin_port), "127.0.0.1", 0));
  for (const Case& c : cases) {
    // Each reply is sent from another thread once the request arrives, addressed to its sender.
    // answer.get() finishes that exchange before the next case starts.
    auto answer = std::async(std::launch::async, [&] {
      uint8_t request[64];
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      ssize_t n = recvfrom(controller, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n > 0) sendto(controller, c.reply.data(), c.reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    });
    uint16_t v = 0;
    EXPECT_EQ(link.ReadVersion(1, v), c.ok) << c.name;
    answer.get();
  }
  close(controller);
}

// With no fixture, this test creates its own folder, links a pseudo-terminal as com1, and cleans
// both up at the end.
TEST(SerialLinkTest, LengthBeyondTheReplyBufferFailsAtOnce) {
  char tmpl[] = "/tmp/zentu-link-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  setenv("ZENTU_SERIAL_DIR", dir.c_str(), 1);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  fs::create_symlink(ptsname(master), dir + "/com1");
  SerialLink link;
  ASSERT_TRUE(link.Connect(0, 9600));
  // The reply announces 240 bytes for a command whose buffer holds 10; the
  // link gives up after the two header bytes instead of reading on.
  auto controller = std::async(std::launch::async, [&] {
    uint8_t request[7];
    size_t got = 0;
    // The 7-byte request is read fully, in pieces if needed, before the oversized reply is
    // written.
    while (got < sizeof request) {
      ssize_t n = read(master, request + got, sizeof request - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    Bytes reply(241, 0x11);
    reply[0] = 0x02;
    reply[1] = 240;
    write(master, reply.data(), reply.size());
  });
  // v must stay 0x4444, showing that nothing from the refused reply was decoded.
  uint16_t v = 0x4444;
  EXPECT_FALSE(link.ReadVersion(1, v));
  EXPECT_EQ(v, 0x4444);
  controller.get();
  link.Close();
  close(master);
  unsetenv("ZENTU_SERIAL_DIR");
  fs::remove_all(dir);
}


// At debug level, each exchange logs the endpoint, then outgoing frames with > and replies with <,
// as the command number, name and hex bytes. Every second reply is corrupted, but only UDP checks
// the checksum, so only UDP logs the warning.
TEST(LinkLog, EveryFrameAtDebugAndEveryFailureAtWarnOnBothLinks) {
  for (Transport transport : {Transport::Udp, Transport::Serial}) {
    zentu::testing::LogCapture log("debug");
    LinkFixture f(transport, FaultSettings{.corruptEvery = 2});
    uint16_t version = 0;
    ASSERT_TRUE(f.link->ReadVersion(kAddress, version));
    const std::string where = transport == Transport::Udp ? "UDP 127.0.0.1:" : "COM5 (";
    const std::string text = log.text();
    EXPECT_NE(text.find(" debug " + where), std::string::npos) << text;
    EXPECT_NE(text.find(" > 7 ReadVersion: 02 06 37 12 34 "), std::string::npos) << text;
    EXPECT_NE(text.find(" < 7 ReadVersion: 02 08 37 12 34 01 02 "), std::string::npos) << text;
    if (transport == Transport::Udp) {
      // The second reply comes with a bad checksum, which only UDP tests.
      EXPECT_FALSE(f.link->ReadVersion(kAddress, version));
      EXPECT_NE(log.text().find(" warn " + where), std::string::npos) << log.text();
      EXPECT_NE(log.text().find("ReadVersion (7) to controller address 4660 failed: reply of 9 bytes refused by its "
                                "checksum"),
                std::string::npos)
          << log.text();
    }
  }
}

// At warn level, a successful exchange must leave the log empty.
TEST(LinkLog, SilentAtTheDefaultLevelWhileAllGoesWell) {
  zentu::testing::LogCapture log("warn");
  LinkFixture f(Transport::Udp);
  uint16_t version = 0;
  ASSERT_TRUE(f.link->ReadVersion(kAddress, version));
  EXPECT_EQ(log.text(), "");
}
