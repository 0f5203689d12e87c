// Transactions and run locks of the SQLite provider, seen from other
// connections and from another process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/dataaccess/connection.h"
#include "platform/dataaccess/connection_string.h"
#include "platform/dataaccess/error.h"

namespace zentu::dataaccess {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SharedDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentu-transaction-XXXXXX";
    folder_ = mkdtemp(pattern);
    path_ = folder_ + "/t.db";
    createDatabaseFile(path_, "create table t(id integer primary key, x text);");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A connection of its own, as another thread or process would have; short
  // waits and leases keep the tests quick.
  std::unique_ptr<Connection> open(const std::string& options = "Busy Timeout=1;Run Lock Lease=1") {
    return openConnection("Provider=SQLite;Data Source=" + path_ + ";" + options);
  }
  long rows(Connection& c) { return static_cast<long>(c.query("select id from t")->rowCount()); }

  std::string folder_, path_;
};

TEST_F(SharedDatabase, WritesOfATransactionAppearTogetherOrNotAtAll) {
  auto writer = open(), reader = open();
  writer->beginTransaction();
  EXPECT_TRUE(writer->inTransaction());
  writer->execute("insert into t(x) values('a')");
  writer->execute("insert into t(x) values('b')");
  EXPECT_EQ(rows(*reader), 0);  // nothing visible before the commit
  writer->commitTransaction();
  EXPECT_FALSE(writer->inTransaction());
  EXPECT_EQ(rows(*reader), 2);

  writer->beginTransaction();
  writer->execute("delete from t");
  writer->rollbackTransaction();
  EXPECT_EQ(rows(*reader), 2);

  // A connection that goes away in the middle of a transaction leaves nothing of it.
  writer->beginTransaction();
  writer->execute("delete from t");
  writer.reset();
  EXPECT_EQ(rows(*reader), 2);
}

TEST_F(SharedDatabase, TransactionsDoNotNest) {
  auto c = open();
  EXPECT_THROW(c->commitTransaction(), Error);
  EXPECT_NO_THROW(c->rollbackTransaction());  // nothing to undo
  c->beginTransaction();
  EXPECT_THROW(c->beginTransaction(), Error);
  EXPECT_TRUE(c->inTransaction());
  c->rollbackTransaction();
}

TEST_F(SharedDatabase, ABeginWaitsForAnotherWriterAndFailsPastTheBusyTimeout) {
  auto holder = open(), waiter = open();
  holder->beginTransaction();
  holder->execute("insert into t(x) values('held')");

  // Held past the waiter's one second: its begin fails, with nothing written.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_THROW(waiter->beginTransaction(), Error);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 900ms);
  EXPECT_FALSE(waiter->inTransaction());

  // Released within it: the waiter goes ahead.
  std::thread release([&] {
    std::this_thread::sleep_for(200ms);
    holder->commitTransaction();
  });
  EXPECT_NO_THROW(waiter->beginTransaction());
  release.join();
  waiter->execute("insert into t(x) values('after')");
  waiter->commitTransaction();
  EXPECT_EQ(rows(*holder), 2);
}

TEST_F(SharedDatabase, ARunLockHasOneHolderAtATime) {
  auto first = open(), second = open();
  EXPECT_TRUE(first->tryAcquireRunLock("attendance"));
  EXPECT_TRUE(first->tryAcquireRunLock("attendance"));  // already its own
  EXPECT_FALSE(second->tryAcquireRunLock("attendance"));
  EXPECT_TRUE(second->tryAcquireRunLock("patrol"));  // another name is another lock

  // A live holder keeps its lock well past one lease.
  std::this_thread::sleep_for(2500ms);
  EXPECT_FALSE(second->tryAcquireRunLock("attendance"));

  first->releaseRunLock("attendance");
  EXPECT_TRUE(second->tryAcquireRunLock("attendance"));
  EXPECT_FALSE(first->tryAcquireRunLock("attendance"));

  // Closing a connection releases what it held.
  second.reset();
  EXPECT_TRUE(first->tryAcquireRunLock("attendance"));
  EXPECT_TRUE(first->tryAcquireRunLock("patrol"));
}

TEST_F(SharedDatabase, RunLocksNeedAWritableConnectionOutsideATransaction) {
  auto readOnly = open("Mode=Read");
  EXPECT_THROW(readOnly->tryAcquireRunLock("attendance"), Error);
  auto c = open();
  c->beginTransaction();
  EXPECT_THROW(c->tryAcquireRunLock("attendance"), Error);
  c->rollbackTransaction();
  EXPECT_TRUE(c->tryAcquireRunLock("attendance"));
}

TEST_F(SharedDatabase, AKilledHoldersLockIsFreeAtOnceOnItsMachine) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    char taken = 'n';
    std::unique_ptr<Connection> holder;
    try {
      // A lease far longer than the test: only the holder's death frees it.
      holder = open("Run Lock Lease=600");
      if (holder->tryAcquireRunLock("patrol")) taken = 'y';
    } catch (...) {
    }
    (void)!write(ready[1], &taken, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  close(ready[0]);
  ASSERT_EQ(taken, 'y');

  auto other = open();
  EXPECT_FALSE(other->tryAcquireRunLock("patrol"));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(other->tryAcquireRunLock("patrol"));
}

TEST_F(SharedDatabase, AHolderElsewhereThatStopsRenewingIsFreeOnceItsLeaseRunsOut) {
  auto c = open();
  ASSERT_TRUE(c->tryAcquireRunLock("patrol"));  // makes the table
  c->releaseRunLock("patrol");
  // What another machine's holder leaves when it dies: its process cannot be
  // looked at from here.
  c->execute("insert into ZENTU_RUN_LOCK(name,owner,expires) values('patrol','elsewhere.example:4242 0123'," +
             std::to_string(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
                            1.0) +
             ")");
  EXPECT_FALSE(c->tryAcquireRunLock("patrol"));
  std::this_thread::sleep_for(1200ms);
  EXPECT_TRUE(c->tryAcquireRunLock("patrol"));
}

TEST(ConnectionStringOptions, WaitAndLeaseAreWholeSeconds) {
  struct Case {
    const char* text;
    int busy, lease;
  } cases[] = {
      {"Data Source=/a;Busy Timeout=12;Run Lock Lease=3", 12, 3},
      {"Data Source=/a", 0, 0},
      {"Data Source=/a;busy timeout = 0;run lock lease=-4", 0, 0},
      {"Data Source=/a;Busy Timeout=1.5;Run Lock Lease=99999999", 0, 0},
  };
  for (const Case& c : cases) {
    ConnectionTarget t = parseConnectionString(c.text);
    EXPECT_EQ(t.busyTimeoutSeconds, c.busy) << c.text;
    EXPECT_EQ(t.runLockLeaseSeconds, c.lease) << c.text;
  }
}

}  // namespace
}  // namespace zentu::dataaccess
