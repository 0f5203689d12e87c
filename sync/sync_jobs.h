// Job control of the synchronisation engine, without automation types: the
// process-wide job block of each class, the job methods of one engine object,
// and the worker that runs one job.
//
// Job codes: 1..6 incremental download of that file type, 7 record collection,
// 11..16 clear then download file type code-10, 50 incremental download of all
// six, 51 clear all six then download them. Any other code selects the
// controller and does nothing. See sync/README.md for the state codes.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/common/run_worker.h"
#include "sync/access_control_db.h"
#include "sync/progress.h"

namespace zentu::sync {

enum class EngineKind { Serial, Udp };

// The parameters of the job of one class, written by the method that claimed
// the class (Progress::running) and read by the worker it starts.
struct JobBlock {
  // Taken to claim the class for a job and to publish a job's end (its final
  // state and the class free again) as one step: a client that has read a
  // final state always finds the class free, and a job's end never overwrites
  // the state of a job started after it.
  std::mutex control;
  std::string connectionString;
  uint8_t jobCode = 0;
  int32_t coding = 0;
  int32_t limit = 0;
  Progress progress;
  // The worker of the class's last job, whichever object started it.
  RunWorker worker;
};

// The block of each class, shared by all its objects in the process.
JobBlock& serialJobBlock();
JobBlock& udpJobBlock();

// The longest connection string a job takes; a longer one is refused rather
// than cut, since a cut text could name another database.
constexpr size_t kMaxConnectionString = 255;

struct EngineOptions {
  EngineKind kind = EngineKind::Udp;
  LinkFactory links;
  // Pause after each clear of job 51 and each download of jobs 50 and 51.
  int pauseBetweenFilesMs = 0;
  // Held by the worker until its job has ended: lets a job outlive its object
  // while keeping what it runs in loaded.
  std::function<std::shared_ptr<void>()> holdServer;
};

// The defaults of a class: its links, pauses and protocol.
EngineOptions defaultOptions(EngineKind kind);

// Runs one job to its end on the calling thread (the worker's body).
void runJob(JobBlock& block, const EngineOptions& options, const std::atomic<bool>& stop);

// The job methods of one engine object. Every member may be called from
// several threads at once.
class SyncEngine {
 public:
  SyncEngine(JobBlock& block, EngineOptions options);
  // A running job goes on: its worker belongs to the class's block.
  ~SyncEngine() = default;
  SyncEngine(const SyncEngine&) = delete;
  SyncEngine& operator=(const SyncEngine&) = delete;

  std::string connectionString() const;
  void setConnectionString(const std::string& text);

  // Each returns whether a job was started; a refused start changes nothing in
  // the class's block, and jobStarted() reads false until the next start.
  bool ReadRecord(int32_t coding, int32_t limit) { return start(7, coding, limit); }
  bool UpdateFile(int32_t coding, int16_t fileType) { return start(static_cast<uint8_t>(fileType), coding, 0); }
  bool RedownFile(int32_t coding, int16_t fileType) { return start(static_cast<uint8_t>(10 + fileType), coding, 0); }
  bool UpdateAll(int32_t coding) { return start(50, coding, 0); }
  bool RedownAll(int32_t coding) { return start(51, coding, 0); }
  // Asks the last worker started by this object to stop and waits for it;
  // callers on several threads all return once it has ended.
  void Close();

  const Progress& progress() const { return block_.progress; }
  // Whether the last job method called on this object started a job.
  bool jobStarted() const { return lastStartTaken_; }
  // Whether Close has asked the last worker of this object to stop.
  bool stopRequested() const { return stopAsked_; }

 private:
  bool start(uint8_t jobCode, int32_t coding, int32_t limit);
  // Claims the class and fills its block; false when a job of the class runs.
  bool claimClass(uint8_t jobCode, int32_t coding, int32_t limit, const std::string& connectionString);

  JobBlock& block_;
  const EngineOptions options_;

  mutable std::mutex textMutex_;  // connectionString_
  std::string connectionString_;

  // Held by start and Close for their whole length (Close waits for the
  // worker under it), so neither sees the other's job half replaced.
  mutable std::mutex workerMutex_;
  uint64_t lastJob_ = 0;  // the block's ticket of the last job this object started
  std::shared_ptr<std::atomic<bool>> stop_;

  // Read without the locks above, so a worker can watch them while Close waits for it.
  std::atomic<bool> stopAsked_{false};
  std::atomic<bool> lastStartTaken_{false};
};

}  // namespace zentu::sync
