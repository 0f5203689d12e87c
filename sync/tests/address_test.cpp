// Controller rows whose client_ip or server_ip is not a dotted-decimal address:
// the job ends with its failure code and the controller hears nothing. Runs in
// a private network namespace (PRIVATE_NETWORK).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "sync/tests/sync_fixture.h"
#include "tools/simulator/sim_server.h"

namespace zentu::sync::test {
namespace {

class AddressTest : public ::testing::Test {
 protected:
  // The temp file's path is passed through ZENTU_LOG, so each job's reloadLogSettings sends its
  // lines there. The simulator listens for UDP on a port chosen by the system (0), runs on its own
  // thread, and the links are pointed at that port.
  void SetUp() override {
    char name[] = "/tmp/zentu-sync-address-log-XXXXXX";
    close(mkstemp(name));
    logPath_ = name;
    setenv("ZENTU_LOG", logPath_.c_str(), 1);
    std::string error;
    ASSERT_TRUE(server_.openUdp("127.0.0.1", 0, error)) << error;
    thread_ = std::thread([this] { server_.run(); });
    options_ = defaultOptions(EngineKind::Udp);
    options_.links = productionLinks(server_.udpPort(), 0);
    options_.pauseBetweenFilesMs = 0;
  }
  void TearDown() override {
    // The server is stopped before its thread is joined, and logging is reset so that later tests
    // do not write to the file removed here.
    server_.stop();
    if (thread_.joinable()) thread_.join();
    unsetenv("ZENTU_LOG");
    reloadLogSettings();
    std::remove(logPath_.c_str());
  }
  // Polls running every 2 ms. runJob writes the final state before clearing running, under one
  // lock, so the state read after the loop is the job's outcome.
  int16_t runJob(const std::function<bool(SyncEngine&)>& start) {
    SyncEngine engine(block_, options_);
    engine.setConnectionString(db_.connectionString());
    EXPECT_TRUE(start(engine));
    while (block_.progress.running) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return block_.progress.state;
  }
  std::string log() const {
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Leaves a single controller row: coding 101, protocol 2 (UDP), with the given addresses.
  void setController(const std::string& clientIp, const std::string& serverIp) {
    db_.exec("delete from MJ_HARDWARE_MJKZQCS");
    db_.exec(strprintf("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol,client_ip,server_ip) "
                       "values(101,1,2,'%s','%s')",
                       clientIp.c_str(), serverIp.c_str()));
  }

  TempDatabase db_;
  // Whether the controller was reached; read under the lock the server thread
  // holds while it answers.
  bool controllerReached() {
    // A command log that is not empty means at least one command reached the simulator.
    std::lock_guard<std::mutex> lock(server_.modelMutex());
    return !model_.commandLog().empty();
  }

  sim::ControllerModel model_;
  sim::SimulatorServer server_{model_};
  std::thread thread_;
  EngineOptions options_;
  JobBlock block_;
  std::string logPath_;
};

TEST_F(AddressTest, ABadAddressInTheRowEndsTheJobAndSendsNothing) {
  struct Case {
    const char* clientIp;
    const char* serverIp;
    const char* named;  // the text the log line must name
  } cases[] = {
      {"ctl-01.example", "127.0.0.1", "\"ctl-01.example\""},
      {"127.0.0.300", "127.0.0.1", "\"127.0.0.300\""},
      {"", "127.0.0.1", "controller address \"\""},
      {"127.0.0.1", "localhost", "\"localhost\""},
      {"127.0.0.1", "127.1", "\"127.1\""},
  };
  // Each bad row must fail both job 50 (-31) and job 7 (-7), and the log must quote the offending
  // text.
  for (const Case& c : cases) {
    setController(c.clientIp, c.serverIp);
    EXPECT_EQ(runJob([](SyncEngine& e) { return e.UpdateAll(101); }), -31) << c.clientIp << " " << c.serverIp;
    EXPECT_EQ(runJob([](SyncEngine& e) { return e.ReadRecord(101, 10); }), -7) << c.clientIp << " " << c.serverIp;
    EXPECT_NE(log().find(c.named), std::string::npos) << log();
  }
  EXPECT_FALSE(controllerReached());
  // The line says which job of which class failed, and why.
  EXPECT_NE(log().find("[UdpDb ReadRecord (job 7) coding 101 address 101] !connected: UDP link to client_ip "
                       "\"127.0.0.1\" from server_ip \"127.1\" not opened"),
            std::string::npos)
      << log();
}

TEST_F(AddressTest, AGoodRowReachesTheController) {
  // Spaces around server_ip are accepted: the job ends with 1000 and the simulator receives
  // commands.
  setController("127.0.0.1", " 127.0.0.1 ");
  EXPECT_EQ(runJob([](SyncEngine& e) { return e.ReadRecord(101, 10); }), 1000);
  EXPECT_TRUE(controllerReached());
}

}  // namespace
}  // namespace zentu::sync::test
