/*
 * Keeps one background thread per run: start() joins the previous worker before launching the
 * next, and the ticket lets wait() join only its own run.
 */
#include "platform/common/run_worker.h"

namespace zentu {

RunWorker::~RunWorker() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return;
  // The worker is joined once its work has returned; one still inside its work is detached.
  if (finishing_->load())
    thread_.join();
  else
    thread_.detach();
}

uint64_t RunWorker::start(std::function<void()> work, std::shared_ptr<void> hold) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) thread_.join();
  auto finishing = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([work = std::move(work), hold = std::move(hold), finishing]() mutable {
    work();
    work = nullptr;  // what the work captured goes before the hold
    finishing->store(true);
    hold.reset();
  });
  finishing_ = std::move(finishing);
  return ++ticket_;
}

void RunWorker::wait(uint64_t ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ticket == ticket_ && thread_.joinable()) thread_.join();
}

}  // namespace zentu
