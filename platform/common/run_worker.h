// The thread of a background run that may outlive the object that started it
// (a synchronisation job, an attendance or a patrol run). The handle lives with
// the run's process-wide state, not with the object, and the thread is joined,
// never detached: by the next start, by a caller that waits for the run, and
// when the library is unloaded.
//
// Joining matters even after the run has published its end. The worker still
// runs this library's code after it lets go of what kept the library loaded
// (its closure's return and clean-up), so unloading under a detached worker
// could unmap code it is executing; and a join is what orders the worker's last
// steps before anything that reuses its memory.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zentu {

class RunWorker {
 public:
  RunWorker() = default;
  // Joins a worker that has finished its work. One still working can only be
  // met at process exit (its hold keeps the library from being unloaded), and
  // is left to end with the process rather than make the exit wait for it.
  ~RunWorker();
  RunWorker(const RunWorker&) = delete;
  RunWorker& operator=(const RunWorker&) = delete;

  // Starts `work` on a new thread, after joining the previous worker, whose
  // work the caller knows to have ended (its run state says so). `hold` is
  // released by the worker after its work and everything the work captured:
  // pass what keeps the code loaded. Returns the run's ticket for wait().
  // Throws std::system_error when no thread can be started; nothing changes then.
  uint64_t start(std::function<void()> work, std::shared_ptr<void> hold = nullptr);

  // Waits until the worker of run `ticket` has ended; returns at once when
  // that run has already been joined or a later run has started. Must not be
  // called from the worker itself.
  void wait(uint64_t ticket);

 private:
  std::mutex mutex_;  // thread_, ticket_, finishing_; held while joining
  std::thread thread_;
  uint64_t ticket_ = 0;
  // Set by the worker once its work has returned, before it releases its
  // hold: a worker whose hold is gone always reads as finishing.
  std::shared_ptr<std::atomic<bool>> finishing_;
};

}  // namespace zentu
