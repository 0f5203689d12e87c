#include "platform/common/run_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using namespace zentu;

namespace {

// Records, in order, the moments a worker lets go of things.
struct Events {
  std::mutex mutex;
  std::vector<std::string> seen;
  void add(std::string what) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(std::move(what));
  }
  std::vector<std::string> list() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
  }
};

std::shared_ptr<void> noting(Events& events, std::string what) {
  return std::shared_ptr<void>(nullptr, [&events, what](void*) { events.add(what); });
}

}  // namespace

// The hold keeps the code loaded, so it must outlast the work and whatever the
// work captured; and a wait returns only once both are gone.
TEST(RunWorker, WaitReturnsAfterTheWorkItsCaptureAndTheHoldInThatOrder) {
  Events events;
  RunWorker worker;
  const uint64_t ticket = worker.start([&events, captured = noting(events, "capture released")] { events.add("work done"); },
                                      noting(events, "hold released"));
  worker.wait(ticket);
  EXPECT_EQ(events.list(), (std::vector<std::string>{"work done", "capture released", "hold released"}));
}

TEST(RunWorker, AStartJoinsThePreviousWorkerFirst) {
  Events events;
  RunWorker worker;
  worker.start([&events] { events.add("first"); }, noting(events, "first hold released"));
  const uint64_t second = worker.start([&events] { events.add("second"); });
  worker.wait(second);
  EXPECT_EQ(events.list(), (std::vector<std::string>{"first", "first hold released", "second"}));
}

// Close of an object waits for its own job; a later job of the class, started
// by another object, is not its to wait for.
TEST(RunWorker, WaitingForAnEarlierRunDoesNotWaitForALaterOne) {
  RunWorker worker;
  const uint64_t first = worker.start([] {});
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  const uint64_t second = worker.start([open] { open.wait(); });
  auto waited = std::async(std::launch::async, [&] { worker.wait(first); });
  EXPECT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  gate.set_value();
  worker.wait(second);
}

// A worker still running when its handle goes (only at process exit in the
// library) does not hold the exit up.
TEST(RunWorker, DestructionDoesNotWaitForARunningWorker) {
  std::promise<void> gate, holdReleased;
  std::shared_future<void> open = gate.get_future().share();
  auto destroyed = std::async(std::launch::async, [&] {
    RunWorker running;
    running.start([open] { open.wait(); },
                  std::shared_ptr<void>(nullptr, [&holdReleased](void*) { holdReleased.set_value(); }));
  });
  EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  gate.set_value();
  holdReleased.get_future().wait();
}
