/*
 * Tests the `CPatrol` automation object through its dispatch interface. The `invoke` helper turns
 * a member name into its id with the object's member table and calls `Invoke`. The first test
 * checks the member ids and declared types. The second follows the process-wide run from a refused
 * start through a completed run that outlives the object that started it. The third shares one
 * object between threads that write the connection string and start runs. Runs are watched by
 * polling `currentState` or `runActive` every millisecond until they end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "patrol/patrol_object.h"
#include "patrol/run_control.h"
#include "patrol/tests/patrol_fixture.h"
#include "platform/automation/object_count.h"

using namespace zentu::automation;
using zentu::patrol::CPatrol;

namespace {

HRESULT invoke(CPatrol& o, const char* member, uint16_t flags, std::vector<Variant> args, Variant* result = nullptr) {
  // An unknown name gives `DISPID_UNKNOWN`, which `Invoke` answers with `DISP_E_MEMBERNOTFOUND`.
  return o.Invoke(o.memberTable().idOf(std::string_view(member)), flags, args, result);
}

int32_t currentState(CPatrol& o) {
  Variant state;
  // The lower-case "currentstate" is expected to resolve like "CurrentState".
  EXPECT_EQ(invoke(o, "currentstate", DISPATCH_PROPERTYGET, {}, &state), S_OK);
  return state.i4();
}

}  // namespace

TEST(PatrolObject, MembersInDispatchOrder) {
  const MemberTable& t = CPatrol::members();
  // Exactly four members; ids start at 1.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t.idOf(std::string_view("ConnectionString")), 1);
  EXPECT_EQ(t.idOf(std::string_view("CurrentState")), 2);
  EXPECT_EQ(t.idOf(std::string_view("Treatment")), 3);
  EXPECT_EQ(t.idOf(std::string_view("LastOutcome")), 4);  // after the three that clients number
  EXPECT_EQ(t.byId(4)->type, VT::I4);
  EXPECT_EQ(t.byId(2)->type, VT::I4);
  // The two leading `Treatment` arguments are declared I4, so the text "1" passed later is coerced
  // to 1.
  EXPECT_EQ(t.byId(3)->arguments, (std::vector<VT>{VT::I4, VT::I4, VT::BSTR, VT::BSTR}));
}

// The run state is process-wide, so one test follows it from the start.
TEST(PatrolObject, ARunOutlivesItsObjectAndEndsAtMinusOne) {
  auto patrol = makeObject<CPatrol>();
  // Putting a property without a put accessor fails as read-only before its arguments are checked.
  EXPECT_EQ(invoke(*patrol, "CurrentState", DISPATCH_PROPERTYPUT, {Variant(int32_t(5))}), E_PROPERTY_READONLY);
  EXPECT_EQ(currentState(*patrol), 0);

  // Without a connection string nothing starts.
  ASSERT_EQ(invoke(*patrol, "Treatment", DISPATCH_METHOD,
                   {Variant(int32_t(0)), Variant(int32_t(0)), Variant("2024-03-04"), Variant("2024-03-04")}),
            S_OK);
  EXPECT_FALSE(zentu::patrol::runActive());
  // A refused start leaves the state at 0.
  EXPECT_EQ(currentState(*patrol), 0);

  patrol_test::PatrolDb db;
  // One holder, one timed line with checkpoint 1 on controller 11, a one-hour task, and a punch at
  // 08:06 inside that hour.
  db.config(5, 30);
  db.patrolUser(1);
  db.line(1, 0);
  db.checkpoint(1, 1, 11, 5);
  db.task(1, 1, "2024-03-04", "2024-03-04", "08:00", "09:00");
  db.punch(1, 11, "2024-03-04 08:06:00");

  // `CurrentState` is read through a second object because the run state is shared by every
  // `CPatrol` in the process.
  ASSERT_EQ(invoke(*patrol, "ConnectionString", DISPATCH_PROPERTYPUT, {Variant(db.connectionString())}), S_OK);
  ASSERT_EQ(invoke(*patrol, "Treatment", DISPATCH_METHOD,
                   {Variant("1"), Variant(int32_t(0)), Variant("2024-03-04"), Variant("2024-03-04")}),
            S_OK);
  patrol.reset();  // the client lets go at once

  // A new object sees the state the released object's run left.
  auto lookAgain = makeObject<CPatrol>();
  while (currentState(*lookAgain) != -1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Variant outcome;
  // `LastOutcome` is also process-wide, so a fresh object reads the ended run's outcome.
  ASSERT_EQ(invoke(*lookAgain, "LastOutcome", DISPATCH_PROPERTYGET, {}, &outcome), S_OK);
  EXPECT_EQ(outcome.i4(), 1);  // completed
  EXPECT_EQ(invoke(*lookAgain, "LastOutcome", DISPATCH_PROPERTYPUT, {Variant(int32_t(0))}), E_PROPERTY_READONLY);
  lookAgain.reset();
  // Once the worker has let go of its server lock, the library may unload.
  while (!canUnloadNow()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  const auto rows = db.results(1);
  // The single task day and single checkpoint give exactly one result row, whose real time is the
  // punch moment.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].result, 1);
  EXPECT_EQ(rows[0].realtime, "2024-03-04 08:06:00");
}

// A client may share the object between threads: connection string writes
// while other threads call Treatment neither race nor hang, and every run that
// started ends.
TEST(PatrolObject, SharedBetweenThreadsWhileRunsStart) {
  patrol_test::PatrolDb db;
  db.config(5, 30);
  const std::string good = db.connectionString();
  auto patrol = makeObject<CPatrol>();
  std::vector<std::thread> threads;
  // Two writers each store 200 texts, alternating empty and valid; i = 199 is odd, so each
  // writer's last write is the valid string.
  for (int w = 0; w < 2; ++w)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        invoke(*patrol, "ConnectionString", DISPATCH_PROPERTYPUT, {Variant(i % 2 ? good : std::string())});
    });
  // Two starters each call `Treatment` 50 times and then read the connection string back.
  for (int s = 0; s < 2; ++s)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        invoke(*patrol, "Treatment", DISPATCH_METHOD,
               {Variant(int32_t(0)), Variant(int32_t(0)), Variant("2024-03-04"), Variant("2024-03-04")});
        Variant text;
        invoke(*patrol, "ConnectionString", DISPATCH_PROPERTYGET, {}, &text);
        // A read must return one whole value, either empty or the valid string, never a mix of the
        // two.
        EXPECT_TRUE(text.utf8().empty() || text.utf8() == good);
      }
    });
  for (std::thread& t : threads) t.join();
  // One more run, in case the writers' empty texts turned every start away.
  while (zentu::patrol::runActive()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  invoke(*patrol, "ConnectionString", DISPATCH_PROPERTYPUT, {Variant(good)});
  invoke(*patrol, "Treatment", DISPATCH_METHOD,
         {Variant(int32_t(0)), Variant(int32_t(0)), Variant("2024-03-04"), Variant("2024-03-04")});
  while (zentu::patrol::runActive()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The final run has ended at -1 with a completed outcome.
  EXPECT_EQ(currentState(*patrol), -1);
  Variant outcome;
  ASSERT_EQ(invoke(*patrol, "LastOutcome", DISPATCH_PROPERTYGET, {}, &outcome), S_OK);
  EXPECT_EQ(outcome.i4(), 1);
}
