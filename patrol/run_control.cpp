#include "patrol/run_control.h"

#include <atomic>
#include <mutex>
#include <system_error>

#include "platform/common/run_worker.h"

namespace zentu::patrol {
namespace {

// Written by startRun before the worker starts, read only by the worker, and
// not written again until that worker has finished (startRun refuses while a
// run is active).
RunParameters runBlock;
std::atomic<int32_t> runState{kStateNoRunYet};
std::atomic<RunOutcome> runOutcome{RunOutcome::None};

// Acceptance and the end of a run change `active` and the state together under
// this lock, so a client that has read -1 and calls Treatment at once is never
// refused by a worker that is still on its way out.
std::mutex acceptance;
bool active = false;

// The thread of the process's run: one run at a time, so one worker.
RunWorker runWorker;

// The outcome is in place before the state reads -1, so a client that sees
// the end reads how it ended.
void finishRun(RunOutcome outcome) {
  std::lock_guard<std::mutex> lock(acceptance);
  runOutcome.store(outcome);
  runState.store(kStateEnded);
  active = false;
}

}  // namespace

int32_t currentRunState() { return runState.load(); }

RunOutcome lastRunOutcome() { return runOutcome.load(); }

bool runActive() {
  std::lock_guard<std::mutex> lock(acceptance);
  return active;
}

bool startRun(const RunRequest& request, RunWork work, std::shared_ptr<void> hold) {
  std::lock_guard<std::mutex> lock(acceptance);
  if (request.connectionString.empty() || runState.load() > 0 || active) return false;

  runBlock = RunParameters{};
  runState.store(kStateNoRunYet);
  runOutcome.store(RunOutcome::None);
  runBlock.employeeId = request.employeeId;
  runBlock.departmentId = request.departmentId;
  runBlock.startDate = std::string(request.startDate.substr(0, 10));
  runBlock.endDate = std::string(request.endDate.substr(0, 10));
  runBlock.connectionString = std::string(request.connectionString);
  active = true;

  try {
    // No run is active, so the last worker has finished its run and is on its
    // way out; start joins it.
    runWorker.start(
        [work = std::move(work)]() mutable {
          RunOutcome outcome = RunOutcome::Failed;
          try {
            outcome = work(runBlock, runState);
          } catch (...) {
            // The state must still reach -1, whatever went wrong.
          }
          work = nullptr;
          finishRun(outcome);
        },
        // Released last: it may be what keeps this code loaded.
        std::move(hold));
  } catch (const std::system_error&) {
    // No worker: the run ends before it began.
    runOutcome.store(RunOutcome::Failed);
    runState.store(kStateEnded);
    active = false;
    return false;
  }
  return true;
}

}  // namespace zentu::patrol
