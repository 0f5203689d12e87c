// The extraction against zentu-simulator's areas over 127.0.0.1, through the
// controller database and the real UDP transport.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "tools/simulator/sim_server.h"
#include "tools/upload/extraction_job.h"
#include "tools/upload/tests/program_dir.h"
#include "tools/upload/tests/scripted_exchange.h"
#include "tools/upload/udp_exchange.h"

using namespace zentu::tools;
using namespace zentu::tools::testing;

namespace {

// Runs a SimulatorServer on its own thread for the life of a test. The thread starts only if the
// UDP socket opened, and a failed open is recorded as a test failure.
class RunningSimulator {
 public:
  explicit RunningSimulator(zentu::sim::ControllerModel& model) : server_(model) {
    std::string error;
    // Port 0 lets the system choose a free port, which is read back through port().
    opened_ = server_.openUdp("127.0.0.1", 0, error);
    EXPECT_TRUE(opened_) << error;
    if (opened_) thread_ = std::thread([this] { server_.run(); });
  }
  ~RunningSimulator() {
    // stop() comes before join(), so that run() returns and the join cannot block.
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  uint16_t port() const { return server_.udpPort(); }

 private:
  zentu::sim::SimulatorServer server_;
  bool opened_ = false;
  std::thread thread_;
};

// A UDP port on 127.0.0.1 that is free right now.
uint16_t freeLocalPort() {
  // Binds a loopback socket to port 0, reads the assigned port back, then closes the socket. The
  // port is free once closed, but nothing reserves it until the tool binds it.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

TEST(ExtractionWithSimulator, ReadsTheSimulatedAreasIntoTheFiles) {
  zentu::sim::ControllerModel model;
  // L1 gets two pages and L4 gets one. L8 is given no pages, so the first file shows only L1's
  // rows after the tag.
  model.setAreaPages("L1", {reply(concat({wideEntry(1, 2, 3, 4), wideEntry(0, 0, 0xFFFF, 0)})),
                            reply(concat({wideEntry(5, 6, 7, 8), wideEntry(0, 0, 0xFFFF, 0)}))});
  model.setAreaPages("L4", {reply(concat({narrowEntry(9, 10), narrowEntry(0, 0)}))});
  RunningSimulator simulator(model);

  ProgramDir dir;
  dir.createDatabase({{"1234567", "127.0.0.1", "127.0.0.1"}});
  const auto owned = dir.directory();
  DatabaseControllerDirectory& directory = *owned;
  const uint16_t simulatorPort = simulator.port();
  const uint16_t localPort = freeLocalPort();
  // Both addresses are loopback. The factory replaces the default ports with the simulator's port
  // and a free local one.
  const std::string message = runExtraction(dir.path(), "1234567", directory, [&](const ControllerAddresses& a) {
    return openUdpExchange(a, simulatorPort, localPort);
  });
  EXPECT_EQ(message, "提取完成！");
  EXPECT_EQ(dir.read("1234567_1.xls"),
            "<table border=1>"
            "<tr><td>1</td><td>2</td><td>3</td><td>4</td></tr><tr><td colspan=4>&nbsp;</td></tr>"
            "<tr><td>5</td><td>6</td><td>7</td><td>8</td></tr><tr><td colspan=4>&nbsp;</td></tr>");
  EXPECT_EQ(dir.read("1234567_4.xls"), "<tr><td>9</td><td>10</td></tr><tr><td colspan=2>&nbsp;</td></tr>");
}

TEST(ExtractionWithSimulator, LocalPortInUseIsAUdpError) {
  ProgramDir dir;
  dir.createDatabase({{"10001", "127.0.0.1", "127.0.0.1"}});
  const auto owned = dir.directory();
  DatabaseControllerDirectory& directory = *owned;
  // Hold the port the tool wants to bind.
  const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding port 0 on loopback gives a port that the holder keeps until the run has finished.
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  socklen_t length = sizeof(address);
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
  const uint16_t taken = ntohs(address.sin_port);

  const std::string message = runExtraction(dir.path(), "10001", directory, [&](const ControllerAddresses& a) {
    // The exchange must bind the held port, so opening fails and the job returns UDP Error without
    // writing the first file.
    return openUdpExchange(a, kControllerPort, taken);
  });
  ::close(holder);
  EXPECT_EQ(message, "UDP Error");
  EXPECT_FALSE(dir.exists("10001_1.xls"));
}
