#include <ctime>

#include "platform/common/strprintf.h"
#include "sync/tests/sync_fixture.h"

namespace zentu::sync::test {
namespace {

class CollectionTest : public SyncTest {
 protected:
  CollectionTest() {
    db.exec("insert into MJ_HARDWARE_MJJCS(mjkzqbh,mjjjh,mjjbh,mjjwz,forkq,addd) values(1,1,101,'Front',1,1)");
    db.exec("insert into MJ_HARDWARE_MJJCS(mjkzqbh,mjjjh,mjjbh,mjjwz,forkq,addd) values(1,2,102,'O''Brien''s gate',0,2)");
    db.exec("insert into SYS_EMPLOYEE(id,kh,pass,sjdbh,xm,bh,bm,bmid) values(7,'12345','0',1,'A','7','D',1)");
    db.exec("insert into SYS_EMPLOYEE(id,kh,pass,sjdbh,xm,bh,bm,bmid) values(8,'3000000000','0',1,'B','8','D',1)");
  }
  void pushSwipes(int n) {
    for (int i = 0; i < n; ++i)
      model.pushRecord(12345, strprintf("2026-03-05 08:%02d:%02d", i / 60, i % 60), 1, 0);
  }
  long swipes() { return db.number("select count(*) from MJ_RECORD_SKSJ"); }
  // Collects until the controller holds no unread record; false when that
  // takes more than `runs` runs.
  bool collectAll(int runs) {
    for (int i = 0; i < runs; ++i)
      if (run(7, kCoding, 100) == 1000 && model.unreadCount() == 0) return true;
    return false;
  }
  // The n swipes of pushSwipes, each stored once: one swipe row and one punch
  // per record, and nothing left remembered as unacknowledged.
  void expectEachSwipeOnce(int n) {
    EXPECT_EQ(model.readPointer(), static_cast<size_t>(n));
    EXPECT_EQ(swipes(), n);
    EXPECT_EQ(db.number("select count(*) from (select distinct date_time from MJ_RECORD_SKSJ)"), n);
    EXPECT_EQ(db.number("select count(*) from KAOQ_SKSJ"), n);
    EXPECT_EQ(db.number("select count(*) from MJ_RECORD_PENDING"), 0);
  }
  void freshController() {
    model = sim::ControllerModel();
    model.setAddress(controllerAddress(kCoding));
    db.exec("delete from MJ_RECORD_SKSJ");
    db.exec("delete from KAOQ_SKSJ");
  }
};

TEST_F(CollectionTest, SwipesEventsAndPunchesLandInTheirTables) {
  model.pushRecord(12345, "2026-03-05 08:07:09", 1, 23);
  model.pushRecord(3000000000u, "2026-03-05 08:10:00", 1, 0);  // above the signed range
  model.pushRecord(777, "2026-03-05 08:11:00", 1, 0);          // no such card holder
  model.pushRecord(12345, "2026-03-05 08:12:00", 9, 0);        // no such door
  model.pushRecord(12345, "2026-03-05 08:13:00", 2, 0);        // not an attendance door
  model.pushRecord(1, "2026-03-05 08:14:00", 2, 5);            // event
  model.pushRecord(1, "2026-03-05 08:15:00", 9, 5);            // event at an unknown door

  ASSERT_EQ(run(7, kCoding, 100), 1000);

  EXPECT_EQ(commands(), (std::vector<std::string>{"D1", "E4", "E4", "F3"}));
  EXPECT_EQ(model.unreadCount(), 0u);
  EXPECT_EQ(db.rows("select gzbhid,card,date_time,mjjbh,mjjjh,mjkzqbh,coding,jcbz,hfbz,flag from MJ_RECORD_SKSJ "
                    "order by date_time"),
            (std::vector<std::string>{
                "7|12345|2026-03-05 08:07:09|101|1|1|101|3|2|0",
                "8|3000000000|2026-03-05 08:10:00|101|1|1|101|0|0|0",
                "0|777|2026-03-05 08:11:00|101|1|1|101|0|0|3",
                "7|12345|2026-03-05 08:12:00|0|9|1|101|0|0|2",
                "7|12345|2026-03-05 08:13:00|102|2|1|101|0|0|0",
            }));
  EXPECT_EQ(db.rows("select gzkh,date8,time8,type,coding from KAOQ_SKSJ order by time8"),
            (std::vector<std::string>{"12345|2026-03-05 00:00:00|08:07|1|101",
                                      "3000000000|2026-03-05 00:00:00|08:10|1|101",
                                      "777|2026-03-05 00:00:00|08:11|0|101"}));
  EXPECT_EQ(db.rows("select sjlx,begin_time,mjjjh,mjkzqbh,place,opentype,mjjbh,coding,dispose,cancel from "
                    "MJ_RECORD_EVENT order by begin_time"),
            (std::vector<std::string>{"13|2026-03-05 08:14:00|2|1|O'Brien's gate|0|102|101|0|0",
                                      "13|2026-03-05 08:15:00|9|1|Error|0|0|101|0|0"}));
}

TEST_F(CollectionTest, ReadsInFoursAndAcknowledgesAtMostTwentyAtATime) {
  struct Case {
    int held;
    int32_t limit;
    std::vector<std::string> commands;
    size_t taken;
  } cases[] = {
      {0, 100, {"D1"}, 0},
      {6, 100, {"D1", "E4", "E4", "F3"}, 6},
      {6, 0, {"D1", "F3"}, 0},  // a limit of 0 takes nothing but still acknowledges 0
      {6, 5, {"D1", "E4", "E4", "F3"}, 5},
      // 45 of 50: whole groups of four until the read position passes 45.
      {50, 45, {"D1", "E4", "E4", "E4", "E4", "E4", "F3", "E4", "E4", "E4", "E4", "E4", "F3", "E4", "E4", "F3"}, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    model = sim::ControllerModel();
    db.exec("delete from MJ_RECORD_SKSJ");
    pushSwipes(c.held);
    ASSERT_EQ(run(7, kCoding, c.limit), 1000);
    EXPECT_EQ(commands(), c.commands);
    EXPECT_EQ(model.readPointer(), c.taken);
    EXPECT_EQ(swipes(), static_cast<long>(c.taken));
  }
}

TEST_F(CollectionTest, EmptySlotEndsTheRunAfterAcknowledgingWhatWasTaken) {
  pushSwipes(2);
  sim::RecordBytes empty{0, 0, 0x30, 0x39, 26, 3, 5, 8, 0, 0, 0xFF, 0};  // door byte 0xFF
  model.pushRecordBytes(empty);
  pushSwipes(3);
  ASSERT_EQ(run(7, kCoding, 100), 1000);
  EXPECT_EQ(commands(), (std::vector<std::string>{"D1", "E4", "F3"}));
  EXPECT_EQ(model.readPointer(), 2u);
  EXPECT_EQ(swipes(), 2);
}

TEST_F(CollectionTest, RecordWithImpossibleDateIsStoredWithTheCollectionTime) {
  model.pushRecordBytes({0, 0, 0x30, 0x39, 26, 13, 5, 8, 0, 0, 1, 0});  // month 13
  auto today = [] {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return strprintf("%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  };
  const std::string before = today();
  ASSERT_EQ(run(7, kCoding, 100), 1000);
  const std::string stored = db.text("select date_time from MJ_RECORD_SKSJ").substr(0, 10);
  EXPECT_TRUE(stored == before || stored == today()) << stored;
}

// A run that fails before its acknowledgement is taken leaves its records on
// the controller; the next run takes them again and stores none of them twice.
TEST_F(CollectionTest, FailureBeforeAcknowledgementLosesNoRecordAndDoublesNone) {
  auto failAt = [&](char command, Fate fate) {
    return [&, command, fate] {
      refuse = [command, fate](uint8_t code, size_t nth) { return code == command && nth == 0 ? fate : Fate::Deliver; };
    };
  };
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    std::function<void()> mendIt;
    size_t pointerAfterFailure;
    long rowsAfterFailure;
  } cases[] = {
      {"second read lost", [&] {
         refuse = [](uint8_t code, size_t nth) { return code == 'E' && nth == 1 ? Fate::LoseRequest : Fate::Deliver; };
       },
       [&] { refuse = nullptr; }, 0, 4},
      {"acknowledgement lost", failAt('F', Fate::LoseRequest), [&] { refuse = nullptr; }, 0, 6},
      // The controller moved its read pointer; only its reply was lost.
      {"reply to the acknowledgement lost", failAt('F', Fate::LoseReply), [&] { refuse = nullptr; }, 6, 6},
      // The rows of a group and their remembering are one transaction.
      {"database error", [&] { db.exec("alter table KAOQ_SKSJ rename to KAOQ_SKSJ_AWAY"); },
       [&] { db.exec("alter table KAOQ_SKSJ_AWAY rename to KAOQ_SKSJ"); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshController();
    pushSwipes(6);
    c.breakIt();
    EXPECT_EQ(run(7, kCoding, 100), -7);
    EXPECT_EQ(model.readPointer(), c.pointerAfterFailure);
    EXPECT_EQ(swipes(), c.rowsAfterFailure);

    c.mendIt();
    EXPECT_EQ(run(7, kCoding, 100), 1000);
    expectEachSwipeOnce(6);
  }
}

// Faults in the middle of collections of 25 records, 20 acknowledged at a
// time: a reply that does not answer the read just sent (a stale copy of the
// previous reply, a broken one) is neither stored nor acknowledged, and what a
// failed run stored is not stored again by the next. Replies are counted
// across runs; drops and corruptions come rarely enough for a run to get from
// one acknowledgement to the next.
TEST_F(CollectionTest, FaultyRepliesNeitherLoseNorDoubleARecord) {
  struct Case {
    const char* what;
    sim::FaultSettings faults;
  } cases[] = {
      {"every 2nd reply preceded by a stale one", {.staleEvery = 2}},
      {"every 3rd reply preceded by a stale one", {.staleEvery = 3}},
      {"every 7th reply preceded by a stale one", {.staleEvery = 7}},
      {"every 8th reply dropped", {.dropEvery = 8}},
      {"every 9th reply corrupted", {.corruptEvery = 9}},
      {"mixed", {.dropEvery = 13, .corruptEvery = 11, .staleEvery = 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshController();
    faults = sim::FaultPlan(c.faults);
    pushSwipes(25);
    EXPECT_TRUE(collectAll(20));
    expectEachSwipeOnce(25);
  }
}

// What tells a record already stored from a new one that looks the same is
// its place: only records remembered as stored but unacknowledged, found again
// in the same order at the head of the queue, are skipped.
TEST_F(CollectionTest, IdenticalSwipesAreEachStored) {
  auto same = [&](int n, const char* time) {
    for (int i = 0; i < n; ++i) model.pushRecord(12345, time, 1, 0);
  };
  // Two groups of four identical records read one after the other: the
  // second read looks like a repeat of the first, is read again and stored.
  same(8, "2026-03-05 08:00:00");
  ASSERT_EQ(run(7, kCoding, 100), 1000);
  EXPECT_EQ(commands(), (std::vector<std::string>{"D1", "E4", "E4", "E4", "F3"}));
  EXPECT_EQ(swipes(), 8);

  // A then B stored and acknowledged, the reply to the acknowledgement lost;
  // the queue then starts with another A: it matches the remembered A, but
  // the next record is not B, so the head was new and both are stored.
  freshController();
  same(1, "2026-03-05 09:00:00");
  same(1, "2026-03-05 09:00:01");
  same(1, "2026-03-05 09:00:00");
  same(1, "2026-03-05 09:00:02");
  refuse = [](uint8_t code, size_t) { return code == 'F' ? Fate::LoseReply : Fate::Deliver; };
  EXPECT_EQ(run(7, kCoding, 2), -7);
  refuse = nullptr;
  EXPECT_EQ(run(7, kCoding, 100), 1000);
  EXPECT_EQ(model.readPointer(), 4u);
  EXPECT_EQ(db.rows("select date_time from MJ_RECORD_SKSJ order by date_time"),
            (std::vector<std::string>{"2026-03-05 09:00:00", "2026-03-05 09:00:00", "2026-03-05 09:00:01",
                                      "2026-03-05 09:00:02"}));
}

}  // namespace
}  // namespace zentu::sync::test
