// Several clients on one database at once: a record collection from a
// controller simulated on loopback UDP, an attendance run, a patrol run and a
// management client adding employees and their permissions. Each job must end
// well (no busy or lock failure) and leave the database as the same jobs run
// one after the other do.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "integration/tests/site.h"

namespace zentu::integration {
namespace {

// The outcome of each job, as text so that a failure shows which job and how.
struct Outcomes {
  std::string collection, attendance, patrol, management;
};

Outcomes oneAfterAnother(Jobs& jobs) {
  Outcomes o;
  o.collection = jobs.collect();
  o.attendance = jobs.attend();
  o.patrol = jobs.patrol();
  o.management = jobs.manage();
  return o;
}

Outcomes allAtOnce(Jobs& jobs) {
  Outcomes o;
  std::latch go(4);
  auto start = [&go](std::string& outcome, std::function<std::string()> job) {
    return std::thread([&go, &outcome, job] {
      go.arrive_and_wait();
      outcome = job();
    });
  };
  std::vector<std::thread> threads;
  threads.push_back(start(o.collection, [&] { return jobs.collect(); }));
  threads.push_back(start(o.attendance, [&] { return jobs.attend(); }));
  threads.push_back(start(o.patrol, [&] { return jobs.patrol(); }));
  threads.push_back(start(o.management, [&] { return jobs.manage(); }));
  for (auto& t : threads) t.join();
  return o;
}

void expectAllDone(const Outcomes& o) {
  EXPECT_EQ(o.collection, "done");
  EXPECT_EQ(o.attendance, "done");
  EXPECT_EQ(o.patrol, "done");
  EXPECT_EQ(o.management, "done");
}

TEST(SeveralClientsTest, JobsAtOnceLeaveWhatTheyLeaveOneAfterAnother) {
  Site sequential;
  sequential.seed();
  {
    ServedController controller;
    ASSERT_NE(controller.port(), 0);
    Jobs jobs(sequential.connectionString(), controller.port());
    expectAllDone(oneAfterAnother(jobs));
    EXPECT_EQ(controller.readPointer(), static_cast<size_t>(kCollected));
  }

  Site concurrent;
  concurrent.seed();
  {
    ServedController controller;
    ASSERT_NE(controller.port(), 0);
    Jobs jobs(concurrent.connectionString(), controller.port());
    expectAllDone(allAtOnce(jobs));
    EXPECT_EQ(controller.readPointer(), static_cast<size_t>(kCollected));
  }

  // Every collected record once, at its door and as a punch.
  EXPECT_EQ(concurrent.number("select count(*) from MJ_RECORD_SKSJ where mjjbh=200"), kCollected);
  EXPECT_EQ(concurrent.number("select count(*) from KAOQ_SKSJ where date8<#2024-03-01#") +
                concurrent.number("select count(*) from KAOQ_DATA where date8<#2024-03-01#"),
            kCollected);
  EXPECT_GT(sequential.number("select count(*) from kaoq_result"), 0);
  EXPECT_GT(sequential.number("select count(*) from XJ_RESULT"), 0);

  const auto expected = sequential.state();
  const auto actual = concurrent.state();
  EXPECT_EQ(actual.size(), expected.size());
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty() && extra.empty())
      << missing.size() << " rows missing, first: " << (missing.empty() ? "" : missing.front()) << "\n"
      << extra.size() << " rows extra, first: " << (extra.empty() ? "" : extra.front());
}

}  // namespace
}  // namespace zentu::integration
