/*
 * Runs one synchronisation job on a worker thread and controls starts and stops for each class.
 * SyncEngine::start claims the class's JobBlock under its control mutex, copies the job's
 * parameters into it and hands runJob to the block's worker. runToEnd opens a CAccessControlDb,
 * selects the controller and dispatches on the job code through runSelected; runJob then publishes
 * the final state and frees the class in one locked step. Progress is written by the worker
 * throughout and read by clients at any time. Close sets the stop flag shared with the object's
 * last worker and waits for that worker to end.
 */
#include "sync/sync_jobs.h"

#include <chrono>
#include <thread>

#include "platform/common/diag.h"
#include "platform/common/strprintf.h"
#include "sync/controller_images.h"

namespace zentu::sync {

// One block per class for the whole process, built on the first call; a function-local static is
// initialised once even when several threads call at the same time.
JobBlock& serialJobBlock() {
  static JobBlock block;
  return block;
}

JobBlock& udpJobBlock() {
  static JobBlock block;
  return block;
}

EngineOptions defaultOptions(EngineKind kind) {
  EngineOptions options;
  options.kind = kind;
  options.links = productionLinks();
  // UDP jobs sleep 200 ms between files; serial jobs never sleep, since pause skips zero.
  options.pauseBetweenFilesMs = kind == EngineKind::Udp ? 200 : 0;
  return options;
}

namespace {

// The protocol selectController must find in the controller's row: 2 for UDP, 3 for serial. A row
// with protocol 3 is therefore not selected by the UDP class.
int wantedProtocol(EngineKind kind) { return kind == EngineKind::Udp ? 2 : 3; }

const char* threadErrorText(EngineKind kind) {
  return kind == EngineKind::Udp ? "UDPOPTThread:Error" : "COMOPTThread:Error";
}

// Runs one step; an exception is reported to the diagnostic sink and counts as
// the step's failure, so the job ends with the step's negative code.
template <typename Step>
bool guarded(EngineKind kind, Step&& step) {
  try {
    return step();
  } catch (const oledb2::CADOException& e) {
    diag(e.GetErrorMessage());
  } catch (const oledb2::PlatformError& e) {
    diag(e.what());
  } catch (...) {
    diag(threadErrorText(kind));
  }
  return false;
}

// What a log line calls the job: the class and the member that started it.
std::string jobContext(EngineKind kind, int jobCode, int32_t coding) {
  // Example: job 13 is named RedownFile and job 3 UpdateFile; any code not listed, such as 60,
  // also reads UpdateFile.
  const char* member = jobCode == 7                     ? "ReadRecord"
                       : jobCode == 50                  ? "UpdateAll"
                       : jobCode == 51                  ? "RedownAll"
                       : jobCode >= 11 && jobCode <= 26 ? "RedownFile"
                                                        : "UpdateFile";
  return strprintf("%s %s (job %d) coding %d address %u", kind == EngineKind::Udp ? "UdpDb" : "ComDb", member,
                   jobCode, coding, unsigned{controllerAddress(coding)});
}

void pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Job 50 and the second half of job 51.
int16_t downloadAll(CAccessControlDb& context, Progress& progress, const EngineOptions& options) {
  // State runs 41..46 for file types 1..6. A failure on type t ends the loop with -(40+t), so a
  // failure on type 3 gives -43 and types 4..6 are never downloaded. On success 46 is returned,
  // which runToEnd turns into 1000.
  for (int t = 1; t <= 6; ++t) {
    progress.state = static_cast<int16_t>(40 + t);
    if (!guarded(options.kind, [&] { return context.downloadFile(t, progress.total, progress.done); }))
      return static_cast<int16_t>(-(40 + t));
    pause(options.pauseBetweenFilesMs);
  }
  return progress.state;
}

int16_t runSelected(CAccessControlDb& context, int jobCode, int32_t limit, Progress& progress,
                    const EngineOptions& options) {
  auto step = [&](auto&& body) { return guarded(options.kind, body); };
  // Jobs 1..6 leave the state at the job code on success and return its negative on failure.
  if (jobCode >= 1 && jobCode <= 6) {
    if (!step([&] { return context.downloadFile(jobCode, progress.total, progress.done); }))
      return static_cast<int16_t>(-jobCode);
  } else if (jobCode == 7) {
    if (!step([&] { return context.collectRecords(limit, progress.total, progress.done); })) return -7;
  } else if (jobCode >= 11 && jobCode <= 16) {
    // Example, job 13: file 3 is cleared while the state is still 13, and a failure gives -13. The
    // state then becomes 23, and a failed download gives -23.
    const int t = jobCode - 10;
    if (!step([&] { return context.clearFile(t); })) return static_cast<int16_t>(-jobCode);
    progress.state = static_cast<int16_t>(jobCode + 10);
    if (!step([&] { return context.downloadFile(t, progress.total, progress.done); }))
      return static_cast<int16_t>(-(jobCode + 10));
  } else if (jobCode == 50) {
    return downloadAll(context, progress, options);
  } else if (jobCode == 51) {
    // Job 51 counts its clears in total and done (6, then t) with states 31..36; a clear of type t
    // that fails gives -(30+t). downloadAll then moves the state on to 41..46.
    progress.total = 6;
    for (int t = 1; t <= 6; ++t) {
      progress.done = static_cast<uint32_t>(t);
      progress.state = static_cast<int16_t>(30 + t);
      if (!step([&] { return context.clearFile(t); })) return static_cast<int16_t>(-(30 + t));
      pause(options.pauseBetweenFilesMs);
    }
    return downloadAll(context, progress, options);
  }
  // Any other code returns the state runToEnd set, which is the code itself, and it ends as 1000.
  return progress.state;
}

// The job from its start to its final state, which the caller publishes.
int16_t runToEnd(JobBlock& block, const EngineOptions& options, const std::atomic<bool>& stop) {
  // The parameters are read from the block once, at the start; claimClass wrote them before the
  // worker was started.
  const std::string connectionString = block.connectionString;
  const int jobCode = block.jobCode;
  const int32_t coding = block.coding;
  const int32_t limit = block.limit;
  Progress& progress = block.progress;
  // Example: job 7 fails with -7.
  const auto failed = static_cast<int16_t>(-jobCode);
  // Log settings are read again at each job, so a change to the environment between jobs applies
  // to the next one.
  reloadLogSettings();
  // Every line logged inside this scope carries the context, for example "[UdpDb ReadRecord (job
  // 7) coding 101 address 101]".
  LogScope scope(jobContext(options.kind, jobCode, coding));
  logLine(LogLevel::info, "job started");

  progress.state = static_cast<int16_t>(jobCode);
  progress.machine = coding;
  int16_t state = static_cast<int16_t>(jobCode);

  std::unique_ptr<CAccessControlDb> context;
  // A string longer than kMaxConnectionString, such as one of 256 characters, fails the job
  // outright.
  if (connectionString.empty() || connectionString.size() > kMaxConnectionString) {
    diag(strprintf("connection string of %zu characters: empty or longer than %zu", connectionString.size(),
                   kMaxConnectionString));
    state = failed;
  } else if (!guarded(options.kind, [&] {
               context = std::make_unique<CAccessControlDb>(connectionString, options.links, stop);
               return true;
             })) {
    state = failed;
  }

  if (context) {
    bool selected = guarded(options.kind, [&] { return context->selectController(coding, wantedProtocol(options.kind)); });
    if (selected) {
      state = runSelected(*context, jobCode, limit, progress, options);
    } else {
      diag("!connected: " + (context->notSelectedBecause().empty() ? std::string("controller not selected")
                                                                    : context->notSelectedBecause()));
      // If selection fails, jobs 50 and 51 end with -31 and every other job ends with its own
      // negative code, for example -7 or -3.
      state = (jobCode == 50 || jobCode == 51) ? int16_t{-31} : failed;
    }
  }
  // A stop request turns any outcome into the failure code, even a job that succeeded.
  if (stop) state = failed;

  // Total and done end at 1 whatever the job was, so a client reading them sees the job complete.
  progress.total = 1;
  progress.done = 1;
  // Any outcome that is not negative (46, 36 or a plain job code) is published as 1000; a failure
  // keeps its negative code.
  if (state >= 0) state = 1000;
  // An exception from close is logged by guarded and does not change the state.
  if (context) guarded(options.kind, [&] {
      context->close();
      return true;
    });
  context.reset();
  if (logEnabled(LogLevel::info)) logLine(LogLevel::info, strprintf("job ended with state %d", state));
  return state;
}

}  // namespace

void runJob(JobBlock& block, const EngineOptions& options, const std::atomic<bool>& stop) {
  // Published after the job's log scope has closed: once a client sees the
  // end, the worker touches nothing of its thread's any more.
  const int16_t state = runToEnd(block, options, stop);
  // This is the same mutex claimClass takes, so a new claim can only see the class free after this
  // final state has been written.
  std::lock_guard<std::mutex> lock(block.control);
  block.progress.state = state;
  block.progress.running = false;
}

SyncEngine::SyncEngine(JobBlock& block, EngineOptions options) : block_(block), options_(std::move(options)) {}

std::string SyncEngine::connectionString() const {
  std::lock_guard<std::mutex> lock(textMutex_);
  return connectionString_;
}

void SyncEngine::setConnectionString(const std::string& text) {
  std::lock_guard<std::mutex> lock(textMutex_);
  connectionString_ = text;
}

bool SyncEngine::claimClass(uint8_t jobCode, int32_t coding, int32_t limit, const std::string& connectionString) {
  std::lock_guard<std::mutex> lock(block_.control);
  // Running is checked and set under the lock, which allows only one job per class at a time.
  if (block_.progress.running) return false;
  block_.progress.running = true;
  block_.connectionString = connectionString;
  block_.jobCode = jobCode;
  block_.coding = coding;
  block_.limit = limit;
  // Set before returning so that a client polling right after the call never
  // reads the previous job's final state as this job's outcome.
  block_.progress.state = static_cast<int16_t>(jobCode);
  block_.progress.machine = coding;
  return true;
}

bool SyncEngine::start(uint8_t jobCode, int32_t coding, int32_t limit) {
  const std::string text = connectionString();
  std::lock_guard<std::mutex> lock(workerMutex_);
  // Cleared first, so a start that is refused reads false through jobStarted.
  lastStartTaken_ = false;
  // An empty connection string is refused before the claim, which leaves the block untouched.
  if (text.empty() || !claimClass(jobCode, coding, limit, text)) return false;

  // The class was free, so its last worker has published its end and is
  // returning: the block's worker joins it before starting this job.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<void> hold = options_.holdServer ? options_.holdServer() : nullptr;
  try {
    // The worker gets the block by reference, a copy of the options and its own share of the stop
    // flag, so the job does not depend on this object living on.
    lastJob_ = block_.worker.start([&block = block_, options = options_, stop] { runJob(block, options, *stop); },
                                   std::move(hold));
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> control(block_.control);
    block_.progress.state = static_cast<int16_t>(-jobCode);
    block_.progress.running = false;
    return false;
  }
  // The stop flag is replaced only after a successful start, so Close always reaches this object's
  // newest worker.
  stop_ = std::move(stop);
  stopAsked_ = false;
  lastStartTaken_ = true;
  return true;
}

void SyncEngine::Close() {
  std::lock_guard<std::mutex> lock(workerMutex_);
  if (stop_) *stop_ = true;
  stopAsked_ = true;
  // A ticket of 0 means this object never started a job. While start and Close hold workerMutex_
  // for their whole length, any other start or Close on this object has to wait.
  if (lastJob_ != 0) block_.worker.wait(lastJob_);
}

}  // namespace zentu::sync
