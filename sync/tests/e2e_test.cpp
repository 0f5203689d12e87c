// Jobs over the real links: UDP on the loopback address and a serial line on a
// pseudo-terminal, each answered by the simulator's server.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/common/strprintf.h"
#include "sync/tests/sync_fixture.h"
#include "tools/simulator/sim_server.h"

namespace zentu::sync::test {
namespace {

// The simulator serving `model` on its own thread until destroyed.
class RunningSimulator {
 public:
  explicit RunningSimulator(sim::ControllerModel& model, sim::FaultSettings faults = {}) : server_(model, faults) {}
  ~RunningSimulator() { stop(); }
  void start() { thread_ = std::thread([this] { server_.run(); }); }
  void stop() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }
  sim::SimulatorServer& server() { return server_; }

 private:
  sim::SimulatorServer server_;
  std::thread thread_;
};

class EndToEndTest : public ::testing::Test {
 protected:
  void addHolders(int from, int to) {
    for (int i = from; i <= to; ++i) {
      db.exec(strprintf("insert into SYS_EMPLOYEE(id,kh,pass,sjdbh,xm,bh,bm,bmid) values(%d,'%d','0',1,'x','%d','D',1)",
                        i, 7000 + i, i));
      db.exec(strprintf("insert into MJ_USER_MACHINE(cardNo,groupNo,addindex,machineId) values('%d',1,%d,1)",
                        7000 + i, i));
    }
  }
  // Serves the simulator on a free UDP port; `options` are those of a UDP engine
  // that reaches it (the controller port is the simulator's, the local port any free one).
  ::testing::AssertionResult serveUdp(RunningSimulator& simulator, EngineOptions& options) {
    std::string error;
    if (!simulator.server().openUdp("127.0.0.1", 0, error)) return ::testing::AssertionFailure() << error;
    simulator.start();
    options = defaultOptions(EngineKind::Udp);
    options.links = productionLinks(simulator.server().udpPort(), 0);
    return ::testing::AssertionSuccess();
  }
  int16_t runJob(SyncEngine& engine, const std::function<bool()>& start) {
    engine.setConnectionString(db.connectionString());
    EXPECT_TRUE(start());
    while (block.progress.running) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return block.progress.state;
  }

  TempDatabase db;
  sim::ControllerModel model;
  JobBlock block;
};

TEST_F(EndToEndTest, UdpControllerIsUpdatedAndItsRecordsCollected) {
  db.exec("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol,client_ip,server_ip) values(101,1,2,'127.0.0.1',"
          "'127.0.0.1')");
  addHolders(1, 5);
  for (int i = 0; i < 6; ++i) model.pushRecord(7001, strprintf("2026-03-05 09:00:%02d", i), 1, 0);

  RunningSimulator simulator(model);
  EngineOptions options;
  ASSERT_TRUE(serveUdp(simulator, options));
  SyncEngine engine(block, options);

  EXPECT_EQ(runJob(engine, [&] { return engine.UpdateAll(101); }), 1000);
  EXPECT_EQ(runJob(engine, [&] { return engine.ReadRecord(101, 100); }), 1000);
  simulator.stop();
  EXPECT_EQ(model.entries(1).size(), 5u);
  EXPECT_EQ(model.counters(1).add, 5u);
  EXPECT_EQ(db.number("select add1 from MJ_HARDWARE_MJKZQCS where coding=101"), 5);
  EXPECT_EQ(model.readPointer(), 6u);
  EXPECT_EQ(db.number("select count(*) from MJ_RECORD_SKSJ"), 6);
}

TEST_F(EndToEndTest, CorruptedUdpRepliesFailTheJobAndARerunCompletesIt) {
  db.exec("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol,client_ip,server_ip) values(101,1,2,'127.0.0.1',"
          "'127.0.0.1')");
  addHolders(1, 10);
  {
    sim::FaultSettings faults;
    faults.corruptEvery = 4;  // K, L, G pass; the second page's reply is corrupt
    RunningSimulator simulator(model, faults);
    EngineOptions options;
    ASSERT_TRUE(serveUdp(simulator, options));
    SyncEngine engine(block, options);
    EXPECT_EQ(runJob(engine, [&] { return engine.UpdateFile(101, 1); }), -1);
  }
  EXPECT_EQ(model.counters(1).add, 4u);
  model.clearCommandLog();

  RunningSimulator simulator(model);
  EngineOptions options;
  ASSERT_TRUE(serveUdp(simulator, options));
  SyncEngine engine(block, options);
  EXPECT_EQ(runJob(engine, [&] { return engine.UpdateFile(101, 1); }), 1000);
  simulator.stop();
  EXPECT_EQ(model.entries(1).size(), 10u);
  EXPECT_EQ(model.counters(1).add, 10u);
  // Only the page whose reply was lost is sent again.
  size_t adds = 0;
  for (const auto& c : model.commandLog()) adds += c.code == 'G';
  EXPECT_EQ(adds, 2u);
}

TEST_F(EndToEndTest, SerialControllerOnAPseudoTerminal) {
  const std::string serialDir = db.folder() + "/serial";
  setenv("ZENTU_SERIAL_DIR", serialDir.c_str(), 1);
  db.exec("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol,comport,combaud) values(101,1,3,0,9600)");
  addHolders(1, 5);
  for (int i = 0; i < 6; ++i) model.pushRecord(7002, strprintf("2026-03-05 10:00:%02d", i), 1, 0);

  RunningSimulator simulator(model);
  std::string error;
  ASSERT_TRUE(simulator.server().openSerial(error)) << error;
  ASSERT_TRUE(simulator.server().linkCom(serialDir, 1, error)) << error;  // port index 0
  simulator.start();
  SyncEngine engine(block, defaultOptions(EngineKind::Serial));

  EXPECT_EQ(runJob(engine, [&] { return engine.UpdateFile(101, 1); }), 1000);
  EXPECT_EQ(runJob(engine, [&] { return engine.ReadRecord(101, 100); }), 1000);
  simulator.stop();
  unsetenv("ZENTU_SERIAL_DIR");
  EXPECT_EQ(model.entries(1).size(), 5u);
  EXPECT_EQ(model.readPointer(), 6u);
  EXPECT_EQ(db.number("select count(*) from MJ_RECORD_SKSJ"), 6);
}

// Collection against a simulator that sends a stale copy of its previous
// reply before every fourth reply, so stale replies land on reads (a read
// answered with the group before it) and on acknowledgements in the middle of
// the queue. Runs are repeated until the
// queue is empty; every record ends up stored once.
class CollectionFaultTest : public EndToEndTest {
 protected:
  static constexpr int kRecords = 45;
  void pushRecords() {
    for (int i = 0; i < kRecords; ++i) model.pushRecord(7001, strprintf("2026-03-05 09:%02d:%02d", i / 60, i % 60), 1, 0);
  }
  // Reruns the collection until a run ends well with every record stored.
  void collectAll(SyncEngine& engine) {
    for (int run = 0; run < 12; ++run) {
      int16_t state = runJob(engine, [&] { return engine.ReadRecord(101, 100); });
      if (state == 1000 && db.number("select count(*) from MJ_RECORD_SKSJ") >= kRecords) return;
    }
    ADD_FAILURE() << "the collection did not complete";
  }
  void expectEachRecordOnce() {
    EXPECT_EQ(model.readPointer(), static_cast<size_t>(kRecords));
    EXPECT_EQ(db.number("select count(*) from MJ_RECORD_SKSJ"), kRecords);
    EXPECT_EQ(db.number("select count(*) from (select distinct date_time from MJ_RECORD_SKSJ)"), kRecords);
  }
  sim::FaultSettings staleReplies{.staleEvery = 4};
};

TEST_F(CollectionFaultTest, StaleRepliesOverUdp) {
  db.exec("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol,client_ip,server_ip) values(101,1,2,'127.0.0.1',"
          "'127.0.0.1')");
  pushRecords();
  RunningSimulator simulator(model, staleReplies);
  EngineOptions options;
  ASSERT_TRUE(serveUdp(simulator, options));
  SyncEngine engine(block, options);
  collectAll(engine);
  simulator.stop();
  expectEachRecordOnce();
}

TEST_F(CollectionFaultTest, StaleRepliesOverSerial) {
  const std::string serialDir = db.folder() + "/serial";
  setenv("ZENTU_SERIAL_DIR", serialDir.c_str(), 1);
  db.exec("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol,comport,combaud) values(101,1,3,0,9600)");
  pushRecords();
  RunningSimulator simulator(model, staleReplies);
  std::string error;
  ASSERT_TRUE(simulator.server().openSerial(error)) << error;
  ASSERT_TRUE(simulator.server().linkCom(serialDir, 1, error)) << error;
  simulator.start();
  SyncEngine engine(block, defaultOptions(EngineKind::Serial));
  collectAll(engine);
  simulator.stop();
  unsetenv("ZENTU_SERIAL_DIR");
  expectEachRecordOnce();
}

// The collecting process is killed at moments spread over its run, again and
// again (the controller lives on in this process); a last run in this process
// completes the collection. Nothing is lost and nothing doubled.
TEST_F(CollectionFaultTest, KilledCollectorsLoseAndDoubleNothing) {
  db.exec("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol,client_ip,server_ip) values(101,1,2,'127.0.0.1',"
          "'127.0.0.1')");
  db.exec("insert into MJ_HARDWARE_MJJCS(mjkzqbh,mjjjh,mjjbh,mjjwz,forkq) values(1,1,1,'Gate',1)");
  pushRecords();
  RunningSimulator simulator(model);
  EngineOptions options;
  ASSERT_TRUE(serveUdp(simulator, options));
  block.connectionString = db.connectionString();
  block.jobCode = 7;
  block.coding = 101;
  block.limit = 100;
  for (int round = 0; round < 10; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::atomic<bool> stop{false};
      sync::runJob(block, options, stop);
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + 37 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
  }
  SyncEngine engine(block, options);
  collectAll(engine);
  simulator.stop();
  expectEachRecordOnce();
  EXPECT_EQ(db.number("select count(*) from KAOQ_SKSJ"), kRecords);
}

}  // namespace
}  // namespace zentu::sync::test
