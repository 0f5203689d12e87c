// Patrol runs in processes of their own, two at once on one database. Its own
// test program, so that nothing else runs in the process when it forks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "patrol/evaluation.h"
#include "patrol/tests/patrol_fixture.h"
#include "platform/common/strprintf.h"

using namespace zentu::patrol;
using patrol_test::PatrolDb;
using zentu::strprintf;

namespace {

constexpr int kUsers = 30;

// A child process that evaluates every patrol user over ten days and exits
// with its outcome: 1 completed, 2 refused by the run lock, 3 anything else.
pid_t startRun(const PatrolDb& db) {
  pid_t child = fork();
  if (child == 0) {
    RunParameters p;
    p.startDate = "2024-03-04";
    p.endDate = "2024-03-13";
    p.connectionString = db.connectionString();
    std::atomic<int32_t> state{0};
    const RunOutcome outcome = evaluatePatrol(p, state);
    _exit(outcome == RunOutcome::Completed ? 1 : outcome == RunOutcome::RunLocked ? 2 : 3);
  }
  return child;
}

int exitCodeOf(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(PatrolProcess, TwoProcessesAtOnceNeverDoubleARow) {
  PatrolDb db;
  db.config(5, 30);
  db.line(1, 0);
  for (int k = 1; k <= 3; ++k) db.checkpoint(k, 1, 10 + k, 5);
  for (int user = 1; user <= kUsers; ++user) {
    db.patrolUser(user);
    db.task(user, 1, "2024-03-04", "2024-03-13", "08:00", "09:00");
    for (int day = 4; day <= 13; ++day)
      db.punch(user, 10 + day % 3 + 1, strprintf("2024-03-%02d 08:%02d:00", day, 5 * (day % 3 + 1)));
  }
  const int expectedRows = kUsers * 10 * 3;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t first = startRun(db), second = startRun(db);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const int a = exitCodeOf(first), b = exitCodeOf(second);
    EXPECT_TRUE((a == 1 || a == 2) && (b == 1 || b == 2)) << a << " " << b;
    EXPECT_TRUE(a == 1 || b == 1) << a << " " << b;
    EXPECT_EQ(db.resultCount(), expectedRows);
    EXPECT_EQ(db.scalarInt("select count(*) from (select distinct gzbhid,begindate,linelistid from XJ_RESULT)"),
              expectedRows);
  }
}
