// Shared ground of the engine tests: a fresh database with the reference
// schema in a temporary folder, a simulated controller reached in-process, and
// a way to run one job to its end on the test thread.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/oledb2.h"
#include "db/testing/temp_database.h"
#include "sync/controller_images.h"
#include "sync/sync_jobs.h"
#include "tools/simulator/controller_model.h"
#include "tools/simulator/loopback_link.h"

namespace zentu::sync::test {

// The serial controller the in-process tests talk to.
constexpr int32_t kCoding = 101;
constexpr long kMachine = 1;

class TempDatabase {
 public:
  TempDatabase();
  ~TempDatabase();
  const std::string& connectionString() const { return connectionString_; }
  const std::string& folder() const { return files_.folder(); }
  bool onServer() const { return files_.onServer(); }
  void exec(const std::string& sql);
  // First column of the first row; 0 or "" when there is none.
  long number(const std::string& sql);
  std::string text(const std::string& sql);
  // All rows, each as its columns read as text joined by '|'.
  std::vector<std::string> rows(const std::string& sql);

 private:
  db::testing::TempDatabase files_;
  std::string connectionString_;
  oledb2::CADODatabase database_;
};

// What happens to one exchange.
enum class Fate { Deliver, LoseRequest, LoseReply };

// The in-process link with a hook that can lose one request (the controller
// never sees it) or one reply (the controller obeyed), and a hook called
// before every exchange.
class ScriptedLink : public sim::LoopbackLink {
 public:
  // Gets the command code and how many frames of that code came before.
  using Refuse = std::function<Fate(uint8_t code, size_t nth)>;
  ScriptedLink(sim::ControllerModel& model, Refuse refuse, std::function<void()> beforeEach, sim::FaultPlan& faults)
      : LoopbackLink(model, faults), model_(model), refuse_(std::move(refuse)), beforeEach_(std::move(beforeEach)) {}

 protected:
  bool exchange(const std::vector<uint8_t>& request, const protocol::CommandTiming& timing,
                std::vector<uint8_t>& reply) override;

 private:
  sim::ControllerModel& model_;
  Refuse refuse_;
  std::function<void()> beforeEach_;
  size_t seen_[256] = {};
};

class SyncTest : public ::testing::Test {
 protected:
  SyncTest();

  // Inserts the controller row of `coding` (protocol 3 unless given).
  void addController(int32_t coding, long machine, int protocol = 3, long addd = 0);
  // Runs one job on this thread with the serial class's rules; returns the final state.
  int16_t run(uint8_t jobCode, int32_t coding = kCoding, int32_t limit = 0, EngineKind kind = EngineKind::Serial);
  // Command codes the controller received, in order, as "G49" (code and data length).
  std::vector<std::string> commands() const;
  std::vector<std::string> commandsOf(char code) const;
  std::vector<std::vector<uint8_t>> entries(int fileType) const { return model.entries(fileType); }
  LinkFactory loopbackLinks();

  TempDatabase db;
  sim::ControllerModel model;
  JobBlock block;
  ScriptedLink::Refuse refuse;
  std::function<void()> beforeEach;
  std::atomic<bool> stop{false};
  // Reply faults of every link the jobs open, replies counted across them.
  sim::FaultPlan faults;
  // False: the controller's link cannot be opened.
  bool linkOpens = true;
};

}  // namespace zentu::sync::test
