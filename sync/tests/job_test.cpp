#include <chrono>
#include <thread>

#include "platform/common/strprintf.h"
#include "platform/common/testing/log_capture.h"
#include "sync/tests/sync_fixture.h"

namespace zentu::sync::test {
namespace {

using JobTest = SyncTest;

ScriptedLink::Refuse lose(char code, size_t nth) {
  return [code, nth](uint8_t c, size_t n) { return c == code && n == nth ? Fate::LoseReply : Fate::Deliver; };
}

TEST_F(JobTest, EachJobEndsWithItsStateCode) {
  addController(102, 2, 1);  // protocol 1: invisible to both classes
  addController(103, 3, 2);  // a UDP controller
  struct Case {
    const char* what;
    int jobCode;
    int32_t coding;
    EngineKind kind;
    ScriptedLink::Refuse refuse;
    int16_t state;
  } cases[] = {
      {"unknown file type 9: selected, nothing sent", 9, kCoding, EngineKind::Serial, nullptr, 1000},
      {"redownload of file type 0 is job 10", 10, kCoding, EngineKind::Serial, nullptr, 1000},
      {"clear then download holidays", 16, kCoding, EngineKind::Serial, nullptr, 1000},
      {"everything cleared and downloaded", 51, kCoding, EngineKind::Serial, nullptr, 1000},
      {"no controller row", 1, 999, EngineKind::Serial, nullptr, -1},
      {"no controller row, all files", 50, 999, EngineKind::Serial, nullptr, -31},
      {"protocol 1 is never selected", 7, 102, EngineKind::Serial, nullptr, -7},
      {"serial class, UDP controller", 51, 103, EngineKind::Serial, nullptr, -31},
      {"UDP class, serial controller", 1, kCoding, EngineKind::Udp, nullptr, -1},
      {"UDP class, serial controller, all files", 50, kCoding, EngineKind::Udp, nullptr, -31},
      {"clear failed", 11, kCoding, EngineKind::Serial, lose('8', 0), -11},
      {"download after clear failed", 12, kCoding, EngineKind::Serial, lose('K', 0), -22},
      {"third clear of job 51 failed", 51, kCoding, EngineKind::Serial, lose('8', 2), -33},
      {"fourth download of job 50 failed", 50, kCoding, EngineKind::Serial, lose('K', 3), -44},
      {"single download failed", 4, kCoding, EngineKind::Serial, lose('L', 0), -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model.clearCommandLog();
    refuse = c.refuse;
    EXPECT_EQ(run(static_cast<uint8_t>(c.jobCode), c.coding, 0, c.kind), c.state);
    EXPECT_EQ(block.progress.machine, c.coding);
  }
}

TEST_F(JobTest, FailedClearStillZeroesTheRowCountersAndStopsJob51) {
  db.exec("update MJ_HARDWARE_MJKZQCS set add1=9,dele1=9,add3=9 where coding=101");
  refuse = lose('8', 2);
  ASSERT_EQ(run(51), -33);
  EXPECT_EQ(db.rows("select add1,dele1,add3 from MJ_HARDWARE_MJKZQCS where coding=101"),
            std::vector<std::string>{"0|0|0"});
  EXPECT_TRUE(commandsOf('G').empty()) << "job 51 downloads nothing after a failed clear";
}

TEST_F(JobTest, UnusableConnectionOrLinkEndsWithMinusTheJobCode) {
  const std::string path = db.folder() + "/zentu.db";
  // The longest connection string a job takes, padded with "./" path steps
  // (on a server, with a longer application name).
  std::string longest;
  if (db.onServer()) {
    longest = db.connectionString() + "&application_name=";
    ASSERT_LT(longest.size(), kMaxConnectionString);
    longest += std::string(kMaxConnectionString - longest.size(), 'z');
  } else {
    longest = "Provider=SQLite;Data Source=" + db.folder() + "/";
    while (longest.size() + 2 + 8 <= kMaxConnectionString) longest += "./";
    longest += std::string(kMaxConnectionString - longest.size() - 8, '/') + "zentu.db";
  }
  ASSERT_EQ(longest.size(), kMaxConnectionString);

  struct Case {
    const char* what;
    std::string connection;
    bool linkOpens;
    int16_t state;
  } cases[] = {
      {"longest accepted", longest, true, 1000},
      {"one character too long", longest + ";", true, -2},
      {"missing database file", "Provider=SQLite;Data Source=" + db.folder() + "/none.db", true, -2},
      {"unknown provider", "Provider=Nothing;Data Source=" + path, true, -2},
      {"link cannot be opened", db.connectionString(), false, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    block.connectionString = c.connection;
    linkOpens = c.linkOpens;
    EXPECT_EQ(run(2), c.state);
  }
}

TEST_F(JobTest, DatabaseErrorInADownloadGivesItsNegativeCode) {
  db.exec("alter table MJ_HARDWARE_SJD rename to MJ_HARDWARE_SJD_AWAY");
  EXPECT_EQ(run(5), -5);
  EXPECT_EQ(run(50), -45);
  db.exec("alter table MJ_HARDWARE_SJD_AWAY rename to MJ_HARDWARE_SJD");
  EXPECT_EQ(run(50), 1000);
}

// Engines on their own threads: the busy refusal, the state set before a job
// method returns, and Close.
class EngineTest : public SyncTest {
 protected:
  EngineOptions options() {
    EngineOptions o;
    o.kind = EngineKind::Serial;
    o.links = [this](const ControllerEndpoint& e) {
      while (holdSelection) std::this_thread::yield();
      return loopbackLinks()(e);
    };
    return o;
  }
  void waitUntilIdle() {
    while (block.progress.running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Starts a job and closes the engine while the worker is held in the nth
  // (0-based) command `code` until Close has asked it to stop.
  void closeWhileHeldAt(SyncEngine& engine, char code, size_t nth, const std::function<bool()>& start) {
    std::atomic<bool> reached{false};
    refuse = [&](uint8_t c, size_t n) {
      if (c == static_cast<uint8_t>(code) && n == nth) {
        reached = true;
        while (!engine.stopRequested()) std::this_thread::yield();
      }
      return Fate::Deliver;
    };
    ASSERT_TRUE(start());
    while (!reached) std::this_thread::yield();
    engine.Close();
    refuse = nullptr;
  }
  std::atomic<bool> holdSelection{false};
};

TEST_F(EngineTest, JobMethodsRefuseWhileAJobOfTheClassRuns) {
  SyncEngine first(block, options());
  SyncEngine second(block, options());
  first.setConnectionString(db.connectionString());
  second.setConnectionString(db.connectionString());

  ASSERT_TRUE(first.UpdateFile(kCoding, 9));
  waitUntilIdle();
  ASSERT_EQ(block.progress.state, 1000);

  holdSelection = true;
  ASSERT_TRUE(first.UpdateAll(kCoding));
  // Not the previous job's 1000: the new job's code, from the moment the call returns.
  EXPECT_EQ(block.progress.state, 50);
  EXPECT_TRUE(first.jobStarted());
  EXPECT_FALSE(first.UpdateAll(kCoding));
  EXPECT_FALSE(first.jobStarted()) << "the refusal is visible on the object that asked";
  EXPECT_FALSE(second.ReadRecord(kCoding, 10));
  EXPECT_FALSE(second.RedownFile(kCoding, 1));
  EXPECT_FALSE(second.jobStarted());
  EXPECT_EQ(block.progress.state, 50);
  holdSelection = false;
  waitUntilIdle();
  EXPECT_EQ(block.progress.state, 1000);

  second.setConnectionString("");
  EXPECT_FALSE(second.UpdateAll(kCoding)) << "no connection string: no job";
  EXPECT_EQ(block.progress.state, 1000);
  ASSERT_TRUE(first.ReadRecord(kCoding, 10));
  waitUntilIdle();
  EXPECT_EQ(block.progress.state, 1000);
  EXPECT_EQ(block.progress.machine, kCoding);
}

TEST_F(EngineTest, CloseStopsTheWorkerAtItsNextCommandAndFreesTheClass) {
  for (int i = 1; i <= 40; ++i) {
    db.exec(strprintf("insert into SYS_EMPLOYEE(id,kh,pass,sjdbh,xm,bh,bm,bmid) values(%d,'%d','0',1,'x','%d','D',1)",
                      i, 5000 + i, i));
    db.exec(strprintf("insert into MJ_USER_MACHINE(cardNo,groupNo,addindex,machineId) values('%d',1,%d,1)", 5000 + i,
                      i));
  }
  SyncEngine engine(block, options());
  engine.setConnectionString(db.connectionString());
  // Close while the worker sends its third card holder page.
  closeWhileHeldAt(engine, 'G', 2, [&] { return engine.RedownAll(kCoding); });

  EXPECT_EQ(block.progress.state, -51);
  EXPECT_FALSE(block.progress.running);
  // The command under way completed; nothing after it was sent.
  EXPECT_EQ(commands().back(), "G49");
  EXPECT_EQ(entries(1).size(), 12u);

  ASSERT_TRUE(engine.UpdateAll(kCoding)) << "the class takes new jobs after Close";
  waitUntilIdle();
  EXPECT_EQ(block.progress.state, 1000);
  EXPECT_EQ(entries(1).size(), 40u);
  EXPECT_EQ(model.counters(1).add, 40u);
}

TEST_F(EngineTest, CloseDuringClearingLeavesTheUnclearedFilesAndTheirCounters) {
  db.exec(strprintf("update MJ_HARDWARE_MJKZQCS set add3=7,dele3=2 where coding=%d", kCoding));
  SyncEngine engine(block, options());
  engine.setConnectionString(db.connectionString());
  // Close while the worker sends its second clear (file type 2).
  closeWhileHeldAt(engine, '8', 1, [&] { return engine.RedownAll(kCoding); });

  EXPECT_EQ(block.progress.state, -51);
  EXPECT_EQ(commandsOf('8').size(), 2u) << "no clear is sent after the stop";
  EXPECT_EQ(db.number(strprintf("select add3 from MJ_HARDWARE_MJKZQCS where coding=%d", kCoding)), 7);
  EXPECT_EQ(db.number(strprintf("select dele3 from MJ_HARDWARE_MJKZQCS where coding=%d", kCoding)), 2);
}

// A client that polls until the state is final and then starts the next job
// at once: every start runs, and the final state it then reads is its own job's.
TEST_F(EngineTest, AJobStartedRightAfterTheLastEndedAlwaysRuns) {
  SyncEngine engine(block, options());
  // Jobs that fail at once (no such provider) keep each round short.
  engine.setConnectionString("Provider=Nothing;Data Source=none.db");
  for (int i = 0; i < 3000; ++i) {
    // Outcomes alternate, so a start that never ran would leave the wrong one.
    const int16_t fileType = i % 2 == 0 ? 8 : 9;
    const int32_t coding = 1000 + i;
    ASSERT_TRUE(engine.UpdateFile(coding, fileType)) << "start " << i << " refused";
    int16_t state = 0;
    while ((state = block.progress.state) > 0 && state != 1000) std::this_thread::yield();
    ASSERT_EQ(state, -fileType) << "start " << i;
    ASSERT_EQ(block.progress.machine, coding) << "start " << i;
  }
}

// Close called on one object from several threads at once, while another
// thread keeps rewriting its connection string: every caller returns once the
// job has stopped, and the class takes the next job.
TEST_F(EngineTest, CloseFromSeveralThreadsAtOnce) {
  SyncEngine engine(block, options());
  engine.setConnectionString(db.connectionString());
  std::atomic<bool> reached{false};
  refuse = [&](uint8_t code, size_t) {
    if (code == 'K') {
      reached = true;
      while (!engine.stopRequested()) std::this_thread::yield();
    }
    return Fate::Deliver;
  };
  ASSERT_TRUE(engine.UpdateAll(kCoding));
  while (!reached) std::this_thread::yield();

  std::atomic<bool> closed{false};
  std::thread writer([&] {
    while (!closed) {
      engine.setConnectionString(db.connectionString());
      EXPECT_EQ(engine.connectionString(), db.connectionString());
    }
  });
  std::vector<std::thread> closers;
  for (int i = 0; i < 4; ++i) closers.emplace_back([&] { engine.Close(); });
  for (std::thread& t : closers) t.join();
  closed = true;
  writer.join();
  refuse = nullptr;

  EXPECT_EQ(block.progress.state, -50);
  EXPECT_FALSE(block.progress.running);
  engine.Close();  // nothing left to stop
  ASSERT_TRUE(engine.UpdateAll(kCoding));
  waitUntilIdle();
  EXPECT_EQ(block.progress.state, 1000);
}

}  // namespace
}  // namespace zentu::sync::test

namespace zentu::sync::test {
namespace {

TEST_F(SyncTest, InfoLogsTheJobWithItsEndStateAndErrorsNameTheJob) {
  zentu::testing::LogCapture log("info");
  EXPECT_EQ(run(7, kCoding, 10), 1000);
  linkOpens = false;
  EXPECT_EQ(run(50, kCoding), -31);
  const std::string text = log.text();
  const std::string collect = strprintf("[ComDb ReadRecord (job 7) coding %d address %d] ", kCoding, kCoding);
  const std::string update = strprintf("[ComDb UpdateAll (job 50) coding %d address %d] ", kCoding, kCoding);
  for (const std::string& line : {" info " + collect + "job started\n", " info " + collect + "job ended with state 1000\n",
                                  " error " + update + "!connected: serial link on comport 0 (COM1) at 9600 baud not opened\n",
                                  " info " + update + "job ended with state -31\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

}  // namespace
}  // namespace zentu::sync::test
