#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "patrol/run_control.h"

using namespace zentu::patrol;

namespace {

void waitForEnd() {
  while (currentRunState() != kStateEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RunRequest request(std::string_view connection, std::string_view start = "2024-03-01",
                   std::string_view end = "2024-03-02") {
  return RunRequest{7, 3, start, end, connection};
}

}  // namespace

// One test drives the process-wide run through its whole life, because the
// block and the state are shared by every run in the process.
TEST(PatrolRunControl, OneRunAtATimeFromAcceptanceToTheEnd) {
  EXPECT_EQ(currentRunState(), kStateNoRunYet);
  auto never = [](const RunParameters&, std::atomic<int32_t>&) {
    ADD_FAILURE() << "must not start";
    return RunOutcome::Failed;
  };
  EXPECT_FALSE(startRun(request(""), never));
  EXPECT_FALSE(runActive());

  // The first run stops twice: before reaching a card holder (state 0), then
  // with a card holder under way, until the test lets it go on.
  std::promise<void> atZero, goOn, atHolder, finish, holdReleased;
  auto goOnSignal = goOn.get_future().share();
  auto finishSignal = finish.get_future().share();
  RunParameters seen;
  auto work = [&](const RunParameters& p, std::atomic<int32_t>& state) {
    seen = p;
    atZero.set_value();
    goOnSignal.wait();
    state.store(42);
    atHolder.set_value();
    finishSignal.wait();
    return RunOutcome::Completed;
  };
  std::shared_ptr<void> hold(nullptr, [&](void*) { holdReleased.set_value(); });

  ASSERT_TRUE(startRun(RunRequest{7, 3, "2024-03-01 and more", "2024-03-31", "Data Source=x.db"}, work,
                       std::move(hold)));
  atZero.get_future().wait();
  EXPECT_EQ(currentRunState(), kStateNoRunYet);
  EXPECT_TRUE(runActive());
  EXPECT_FALSE(startRun(request("Data Source=y.db"), never)) << "accepted while the state still reads 0";

  goOn.set_value();
  atHolder.get_future().wait();
  EXPECT_EQ(currentRunState(), 42);
  EXPECT_FALSE(startRun(request("Data Source=y.db"), never)) << "accepted while a card holder is under way";

  finish.set_value();
  holdReleased.get_future().wait();  // the worker keeps its hold to the end
  EXPECT_EQ(currentRunState(), kStateEnded);
  EXPECT_EQ(lastRunOutcome(), RunOutcome::Completed);
  EXPECT_FALSE(runActive());

  EXPECT_EQ(seen.employeeId, 7);
  EXPECT_EQ(seen.departmentId, 3);
  EXPECT_EQ(seen.startDate, "2024-03-01");  // the first ten characters only
  EXPECT_EQ(seen.endDate, "2024-03-31");
  EXPECT_EQ(seen.connectionString, "Data Source=x.db");

  // A client that has read -1 may start the next run at once; a work that
  // throws still ends the run at -1.
  std::promise<RunParameters> second;
  ASSERT_TRUE(startRun(request("Data Source=z.db", "2024-04-01", "2024"),
                       [&](const RunParameters& p, std::atomic<int32_t>& state) -> RunOutcome {
                         state.store(5);
                         second.set_value(p);
                         throw std::runtime_error("stopped");
                       }));
  const RunParameters p2 = second.get_future().get();
  EXPECT_EQ(p2.endDate, "2024");  // a shorter text is kept whole
  EXPECT_EQ(p2.connectionString, "Data Source=z.db");
  waitForEnd();
  EXPECT_EQ(lastRunOutcome(), RunOutcome::Failed);
  EXPECT_FALSE(runActive()) << "the state reads -1 but the next run would be refused";
}
