/*
 * Drives the download jobs through the SyncTest fixture: each test fills database tables, calls
 * run with a file type (50 for all six files, 11 to redownload file 1) and checks what the
 * simulated controller holds and which commands reached it. As the tests fill them, file 1 holds
 * card holders, 2 doors, 3 the controller block, 4 permissions, 5 time scales and 6 holidays. Each
 * file has an add and a delete counter, and the controller model and the MJ_HARDWARE_MJKZQCS row
 * must agree on both after a run. In the command log the number after a G or H is one more than
 * the bytes sent, so G49 carries four 12-byte holder images.
 */
#include <cstring>

#include "db/sql_text.h"
#include "platform/common/codepage.h"
#include "platform/common/strprintf.h"
#include "protocol/layouts.h"
#include "sync/tests/sync_fixture.h"

namespace zentu::sync::test {
namespace {

// Packs a holder the way the controller stores it, 12 bytes with an empty name, so whole entries
// can be compared with what the download sent.
std::vector<uint8_t> holderImage(uint32_t card, uint32_t pass, uint16_t timeScale, uint16_t group) {
  protocol::EmployeeRecord e{card, pass, timeScale, group, ""};
  std::vector<uint8_t> out(12);
  protocol::packEmployee(e, out.data());
  return out;
}

class DownloadTest : public SyncTest {
 protected:
  // The password stored is the card's last four decimal digits, the time scale is always 2 and the
  // group 0x1003; the newest addIndex on a controller is what its file 1 add counter ends at.
  void addHolder(long id, uint32_t card, long addIndex, const std::string& name = "Holder", long machine = kMachine) {
    // The name goes through sqlText before it is placed between quotes, which the O'Brien holder
    // below relies on.
    db.exec(strprintf("insert into SYS_EMPLOYEE(id,kh,pass,sjdbh,xm,bh,bm,bmid) values(%ld,'%u','%u',%d,'%s','%ld','D',1)",
                      id, card, card % 10000, 2, zentu::db::sqlText(name).c_str(), id));
    db.exec(strprintf("insert into MJ_USER_MACHINE(cardNo,groupNo,addindex,machineId) values('%u',%d,%ld,%ld)", card,
                      0x1003, addIndex, machine));
  }
  // Removes the assignment and records delIndex in the deletion table; the newest delIndex is what
  // the delete counter ends at.
  void deleteHolder(uint32_t card, long delIndex, long machine = kMachine) {
    db.exec(strprintf("delete from MJ_USER_MACHINE where cardNo='%u' and machineId=%ld", card, machine));
    db.exec(strprintf("insert into MJ_USER_MACHINE_DELE(cardNo,delIndex,machineId) values('%u',%ld,%ld)", card,
                      delIndex, machine));
  }
  // The door's mjjbh is machine*100+doorNo, so machine 1 door 2 is 102, the value the permission
  // rows refer to; '-1' and '4294967295' exercise the signed and full 32-bit conversions checked
  // below.
  void addDoor(long machine, int doorNo, long addd, const char* place = "Gate") {
    db.exec(strprintf(
        "insert into MJ_HARDWARE_MJJCS(mjkzqbh,mjjjh,mjjbh,mjjwz,forkq,addd,khmm,mcsy,kmys,time8,mjjcjlx,wjdt,cjlx,"
        "out1_syzt,out1_cfys,out2_syzt,out2_cfys,syqk,function,bianhao,readertype,readerfc,husuo,input1,input2,"
        "liandong1,liandong2,onecard,xpass) values(%ld,%d,%ld,'%s',1,%ld,1,2,300,5,3,4,5,6,7,8,9,10,'11','258','12',"
        "'13','14','15','16','17','-1','4294967295','123456')",
        machine, doorNo, machine * 100 + doorNo, place, addd));
  }
  // Reads the row's copy of one file's counters from columns named after the file type, e.g. add1
  // and dele1.
  void counters(int fileType, uint32_t& add, uint32_t& del) {
    add = static_cast<uint32_t>(db.number(strprintf("select add%d from MJ_HARDWARE_MJKZQCS where coding=%d", fileType, kCoding)));
    del = static_cast<uint32_t>(db.number(strprintf("select dele%d from MJ_HARDWARE_MJKZQCS where coding=%d", fileType, kCoding)));
  }
  // The controller's counters and the row's copy agree and have these values.
  void expectCounters(int fileType, uint32_t add, uint32_t del) {
    uint32_t rowAdd = 0, rowDel = 0;
    counters(fileType, rowAdd, rowDel);
    EXPECT_EQ(model.counters(fileType), (sim::ControllerModel::Counters{add, del})) << "file " << fileType;
    EXPECT_EQ(rowAdd, add) << "file " << fileType;
    EXPECT_EQ(rowDel, del) << "file " << fileType;
  }
};

TEST_F(DownloadTest, NewControllerReceivesAllSixFilesAndSkipsPastDeletions) {
  // Past deletions: a new controller must get none of them, only their newest index.
  db.exec("insert into MJ_USER_MACHINE_DELE(cardNo,delIndex,machineId) values('0',7,1)");
  db.exec("insert into MJ_USER_MACHINE_DELE(cardNo,delIndex,machineId) values('555',6,1)");
  db.exec("insert into MJ_HARDWARE_MJJCS_DELE(mjjjh,dele) values(3,5)");
  db.exec("insert into MJ_HARDWARE_SJD_DELE(sjdbh,dele) values(9,4)");
  db.exec("insert into MJ_HARDWARE_RESTDAY_DELE(bh) values(2)");
  for (int i = 1; i <= 5; ++i) addHolder(i, 1000 + i, i);
  // Belongs to machine 2, so it must not appear among the five entries of file 1.
  addHolder(6, 2000, 9, "Elsewhere", 2);  // another controller's holder
  addDoor(kMachine, 1, 1);
  addDoor(kMachine, 2, 2);
  // Also on machine 2, so only two doors reach this controller.
  addDoor(2, 4, 3);  // another controller's door
  db.exec("insert into MJ_HARDWARE_SJZ(id,mjjzbh,mjjbh,sjdbh) values(1,3,101,2)");
  db.exec("insert into MJ_HARDWARE_SJZ(id,mjjzbh,mjjbh,sjdbh) values(2,4095,102,258)");
  db.exec("insert into MJ_HARDWARE_SJZ_DELE(mjkzqbh,mjjjh,mjjzbh,dele) values(1,1,9,6)");
  // Port 8000 becomes 0x1F,0x40 at offset 4; update_time 4000000000 is 0xEE6B2800 at offset 38 and
  // it_pass 1234 is 0x04D2 at offset 42.
  db.exec("update MJ_HARDWARE_MJKZQCS set addd=3,server_ip='192.168.1.20',port=8000,client_ip='10.0.0.7',"
          "mask='255.255.255.0',gateway='10.0.0.1',serverdns='41424300ff',update_time=4000000000,it_pass='1234',"
          "xm='61646D696E',mode8=1,date8=2,keyb=3,sendpara=4,bold=5,fangqf=6 where coding=101");
  db.exec("insert into MJ_HARDWARE_SJD(sjdbh,begin_date,end_date,zh,addd) values(1,#2026-03-05#,#2026-12-31#,"
          "'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122232425262728292A2B2C2D2E2F',1)");
  // Time scale 0 is never sent, and its addd of 2 does not become the add counter, which ends at
  // 1.
  db.exec("insert into MJ_HARDWARE_SJD(sjdbh,begin_date,end_date,zh,addd) values(0,#2026-01-01#,#2026-01-02#,'',2)");
  db.exec("insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values(3,#2023-12-25#,'Christmas')");
  db.exec("insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values(4,#2026-03-05#,'Spring')");

  EXPECT_EQ(run(50), 1000);

  EXPECT_TRUE(commandsOf('H').empty()) << "a new controller gets no deletion";
  // Password 1001 is card 1001 modulo 10000; time scale 2 and group 0x1003 come from addHolder.
  EXPECT_EQ(entries(1), (std::vector<std::vector<uint8_t>>{holderImage(1001, 1001, 2, 0x1003),
                                                           holderImage(1002, 1002, 2, 0x1003),
                                                           holderImage(1003, 1003, 2, 0x1003),
                                                           holderImage(1004, 1004, 2, 0x1003),
                                                           holderImage(1005, 1005, 2, 0x1003)}));
  // Add 5 is the newest addindex; delete 7 is the newest delIndex even though no deletion was
  // sent.
  expectCounters(1, 5, 7);

  auto doors = entries(2);
  ASSERT_EQ(doors.size(), 2u);
  protocol::DoorBlock door = protocol::unpackDoorBlock(doors[1].data());
  EXPECT_EQ(door.doorNo, 2);
  EXPECT_EQ(door.openDelay, 300);
  EXPECT_EQ(door.function, 11);
  EXPECT_EQ(door.timeScaleNo, 258);
  EXPECT_EQ(door.liandong2, 0xFF);  // '-1' as a signed number, its low byte
  EXPECT_EQ(door.oneCard, 4294967295u);
  EXPECT_EQ(door.xPass, 123456u);
  EXPECT_EQ(door.rden, 0);
  // Add 2 comes from door 2's addd; delete 5 from the MJ_HARDWARE_MJJCS_DELE row.
  expectCounters(2, 2, 5);

  auto blocks = entries(3);
  ASSERT_EQ(blocks.size(), 1u);
  const uint8_t* b = blocks[0].data();
  EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{192, 168, 1, 20, 0x1F, 0x40}));
  // The hexadecimal text fills only the leading bytes of its field.
  EXPECT_EQ(std::vector<uint8_t>(b + 6, b + 12), (std::vector<uint8_t>{0x41, 0x42, 0x43, 0x00, 0xFF, 0x00}));
  EXPECT_EQ(std::vector<uint8_t>(b + 26, b + 38),
            (std::vector<uint8_t>{10, 0, 0, 7, 255, 255, 255, 0, 10, 0, 0, 1}));
  EXPECT_EQ(std::vector<uint8_t>(b + 38, b + 49), (std::vector<uint8_t>{0xEE, 0x6B, 0x28, 0x00, 0x04, 0xD2, 'a', 'd',
                                                                        'm', 'i', 'n'}));
  EXPECT_EQ(std::vector<uint8_t>(b + 54, b + 61), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0}));
  // The block's add counter is the row's addd of 3; nothing is ever deleted from this file, so
  // delete stays 0.
  expectCounters(3, 3, 0);

  // Door number in the top 4 bits of the permission number, door group below.
  EXPECT_EQ(entries(4), (std::vector<std::vector<uint8_t>>{{0x10, 0x03, 0x00, 0x02}, {0x2F, 0xFF, 0x01, 0x02}}));
  // Add 2 after the two permission rows; delete 6 from the MJ_HARDWARE_SJZ_DELE row.
  expectCounters(4, 2, 6);

  auto scales = entries(5);
  ASSERT_EQ(scales.size(), 1u) << "time scale 0 is never sent";
  protocol::TimeScaleRecord scale = protocol::unpackTimeScale(scales[0].data());
  EXPECT_EQ(scale.no, 1);
  EXPECT_EQ((std::vector<int>{scale.dateFrom.year, scale.dateFrom.month, scale.dateFrom.day, scale.dateTo.year,
                              scale.dateTo.month, scale.dateTo.day}),
            (std::vector<int>{26, 3, 5, 26, 12, 31}));
  // The zh text yields the 48 bytes of the time table; index 47 is the last of them.
  EXPECT_EQ(scale.timeTable[47], 0x2F);
  expectCounters(5, 1, 4);

  // Holiday dates in decimal digits.
  EXPECT_EQ(entries(6), (std::vector<std::vector<uint8_t>>{{0, 3, 0x23, 0x12, 0x25}, {0, 4, 0x26, 0x03, 0x05}}));
  // Each holiday entry is its number in two bytes and then the date; add ends at 4, the highest
  // number, and delete at 2 from MJ_HARDWARE_RESTDAY_DELE.
  expectCounters(6, 4, 2);
}

TEST_F(DownloadTest, IncrementalUpdateSendsOnlyChangesInPages) {
  for (int i = 1; i <= 12; ++i) addHolder(i, 1000 + i, i);
  ASSERT_EQ(run(1), 1000);
  // Twelve holders go out in three pages of four, each 4*12+1 = 49.
  EXPECT_EQ(commandsOf('G'), (std::vector<std::string>{"G49", "G49", "G49"}));
  model.clearCommandLog();

  // Delete indexes 8 to 18, so the delete counter ends at 18.
  for (int i = 1; i <= 11; ++i) deleteHolder(1000 + i, 7 + i);
  for (int i = 13; i <= 16; ++i) addHolder(i, 1000 + i, i);
  ASSERT_EQ(run(1), 1000);

  // 11 deletions: 10 keys then 1; 4 additions in one 48-byte record page.
  EXPECT_EQ(commands(), (std::vector<std::string>{"K1", "H41", "L9", "H5", "L9", "G49", "L9"}));
  // After eleven deletions only holder 1012 of the first twelve remains, followed by the four new
  // ones.
  EXPECT_EQ(entries(1), (std::vector<std::vector<uint8_t>>{
                            holderImage(1012, 1012, 2, 0x1003), holderImage(1013, 1013, 2, 0x1003),
                            holderImage(1014, 1014, 2, 0x1003), holderImage(1015, 1015, 2, 0x1003),
                            holderImage(1016, 1016, 2, 0x1003)}));
  expectCounters(1, 16, 18);

  model.clearCommandLog();
  ASSERT_EQ(run(1), 1000);
  EXPECT_EQ(commands(), (std::vector<std::string>{"K1"})) << "nothing new: nothing sent";
}

TEST_F(DownloadTest, ControllersCodedWithThreeGetNamesCutToNineBytes) {
  const int32_t coding = 30001;
  // Registers coding 30001 as machine 3, so the holders below are assigned to machine 3.
  addController(coding, 3);
  model.setAddress(controllerAddress(coding));
  // With 21-byte records, four holders in one page give G85, 4*21+1.
  model.setCardRecordSize(21);
  addHolder(1, 501, 1, "O'Brien", 3);
  // In GBK these are ten bytes, more than nine, so the fifth character is dropped whole rather
  // than split.
  addHolder(2, 502, 2, "\u5f20\u4e09\u674e\u56db\u738b", 3);  // five two-byte characters
  addHolder(3, 503, 3, "Li", 3);
  addHolder(4, 504, 4, "", 3);

  ASSERT_EQ(run(1, coding), 1000);
  EXPECT_EQ(commandsOf('G'), (std::vector<std::string>{"G85"}));
  auto holders = entries(1);
  ASSERT_EQ(holders.size(), 4u);
  std::vector<std::string> names;
  for (const auto& h : holders) names.push_back(protocol::unpackEmployeeNamed(h.data()).name);
  EXPECT_EQ(names, (std::vector<std::string>{"O'Brien", utf8ToGbk("\u5f20\u4e09\u674e\u56db"), "Li", ""}));
}

TEST_F(DownloadTest, RedownloadClearsTheFileThenSendsEverything) {
  for (int i = 1; i <= 5; ++i) addHolder(i, 1000 + i, i);
  ASSERT_EQ(run(1), 1000);
  // An entry the database does not know must be gone after the redownload, which leaves exactly
  // five entries.
  model.putEntry(1, holderImage(999, 0, 0, 0));  // something the database does not know
  // Card 0 with delete index 3 only moves the delete counter, which ends at 3.
  db.exec("insert into MJ_USER_MACHINE_DELE(cardNo,delIndex,machineId) values('0',3,1)");
  model.clearCommandLog();

  ASSERT_EQ(run(11), 1000);
  // "81" clears the file first, then pages of four (G49) and one (G13), each followed by a counter
  // write.
  EXPECT_EQ(commands(), (std::vector<std::string>{"81", "K1", "L9", "G49", "L9", "G13", "L9"}));
  EXPECT_EQ(entries(1).size(), 5u);
  expectCounters(1, 5, 3);
}

TEST_F(DownloadTest, ControllerBlockIsSentOnceForItsNewestIndex) {
  db.exec("update MJ_HARDWARE_MJKZQCS set addd=4 where coding=101");
  ASSERT_EQ(run(3), 1000);
  // A second run with the same addd sends nothing more, so only one G62 (a 61-byte block plus one)
  // is logged.
  ASSERT_EQ(run(3), 1000);
  EXPECT_EQ(commandsOf('G'), (std::vector<std::string>{"G62"}));
  expectCounters(3, 4, 0);

  db.exec("update MJ_HARDWARE_MJKZQCS set addd=5 where coding=101");
  ASSERT_EQ(run(3), 1000);
  // Raising addd to 5 makes the next run send the block again.
  EXPECT_EQ(commandsOf('G').size(), 2u);
}

// Each deletable file: download two entries, delete one in the database, and
// the next incremental run removes exactly that one with a key of the file's width.
TEST_F(DownloadTest, DeletionsReachTheControllerWithTheirKeyWidth) {
  struct Case {
    int fileType;
    std::function<void()> addTwo;
    std::function<void()> deleteFirst;
    std::string deleteCommand;
  } cases[] = {
      {2, [&] { addDoor(kMachine, 1, 1); addDoor(kMachine, 2, 2); },
       [&] {
         db.exec("delete from MJ_HARDWARE_MJJCS where mjjjh=1");
         db.exec("insert into MJ_HARDWARE_MJJCS_DELE(mjjjh,dele) values(1,1)");
         db.exec("insert into MJ_HARDWARE_MJJCS_DELE(mjjjh,dele) values(9,2)");  // unknown door: ignored
       },
       "H3"},
      {4,
       [&] {
         addDoor(kMachine, 1, 3);
         db.exec("insert into MJ_HARDWARE_SJZ(id,mjjzbh,mjjbh,sjdbh) values(1,3,101,2)");
         db.exec("insert into MJ_HARDWARE_SJZ(id,mjjzbh,mjjbh,sjdbh) values(2,5,102,2)");
       },
       [&] {
         db.exec("delete from MJ_HARDWARE_SJZ where id=1");
         db.exec("insert into MJ_HARDWARE_SJZ_DELE(mjkzqbh,mjjjh,mjjzbh,dele) values(1,1,3,1)");
       },
       "H3"},
      {5,
       [&] {
         db.exec("insert into MJ_HARDWARE_SJD(sjdbh,begin_date,end_date,zh,addd) values(1,#2026-01-01#,#2026-12-31#,'',1)");
         db.exec("insert into MJ_HARDWARE_SJD(sjdbh,begin_date,end_date,zh,addd) values(2,#2026-01-01#,#2026-12-31#,'',2)");
       },
       [&] {
         db.exec("delete from MJ_HARDWARE_SJD where sjdbh=1");
         db.exec("insert into MJ_HARDWARE_SJD_DELE(sjdbh,dele) values(1,1)");
       },
       "H3"},
      {6,
       [&] {
         db.exec("insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values(1,#2026-05-01#,'a')");
         db.exec("insert into MJ_HARDWARE_RESTDAY(bh,begin_date,rest_day_name) values(2,#2026-10-01#,'b')");
       },
       [&] {
         db.exec("delete from MJ_HARDWARE_RESTDAY where bh=1");
         db.exec("insert into MJ_HARDWARE_RESTDAY_DELE(bh) values(1)");
       },
       "H3"},
  };
  // The cases run one after another on the same database and controller, each on a different file.
  for (Case& c : cases) {
    SCOPED_TRACE(c.fileType);
    c.addTwo();
    // The first run downloads the file as new, so no deletion goes out.
    ASSERT_EQ(run(static_cast<uint8_t>(c.fileType)), 1000);
    ASSERT_EQ(entries(c.fileType).size(), 2u);
    // The first run took the marker; the file now counts as known.
    c.deleteFirst();
    model.clearCommandLog();
    ASSERT_EQ(run(static_cast<uint8_t>(c.fileType)), 1000);
    // H3 is one 2-byte key plus one, where holder deletions use 4-byte keys (H41 for ten, H5 for
    // one).
    EXPECT_EQ(commandsOf('H'), std::vector<std::string>{c.deleteCommand});
    EXPECT_EQ(entries(c.fileType).size(), 1u);
  }
}

// A lost reply ends the download with its negative code; the next run resends
// only the batch that failed and completes the file.
TEST_F(DownloadTest, LostReplyFailsTheJobAndARerunCompletesIt) {
  for (int i = 1; i <= 10; ++i) addHolder(i, 1000 + i, i);
  struct Case {
    char code;
    size_t nth;  // 0-based among the frames of that code in the failing run
    size_t entriesAfterFailure;
    std::vector<std::string> rerunAdds;
  } cases[] = {
      {'G', 1, 8, {"G49", "G25"}},  // second page lost: it is sent again, then the third
      {'L', 2, 8, {"G25"}},         // the controller kept the counters of page 2
      {'K', 0, 0, {"G49", "G49", "G25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each case starts from a fresh controller and zeroed row counters, so its first run downloads
    // all ten holders as pages of 4, 4 and 2.
    model = sim::ControllerModel();
    model.setAddress(controllerAddress(kCoding));
    db.exec("update MJ_HARDWARE_MJKZQCS set add1=0,dele1=0");
    refuse = [&](uint8_t code, size_t nth) { return code == c.code && nth == c.nth ? Fate::LoseReply : Fate::Deliver; };
    // A failed download of file 1 ends with -1, the negated file type.
    EXPECT_EQ(run(1), -1);
    EXPECT_EQ(entries(1).size(), c.entriesAfterFailure);

    refuse = nullptr;
    model.clearCommandLog();
    EXPECT_EQ(run(1), 1000);
    EXPECT_EQ(commandsOf('G'), c.rerunAdds);
    // All ten holders are present after the rerun, with counters at 10 and 0 on both sides.
    EXPECT_EQ(entries(1).size(), 10u);
    expectCounters(1, 10, 0);
  }
}

// The controller took a counter write whose reply was lost, so the row's copy
// lags behind; the next run reads the controller's counters and the row
// follows them, also when nothing is left to send.
TEST_F(DownloadTest, RowCountersFollowTheControllerAfterALostCounterWriteReply) {
  for (int i = 1; i <= 4; ++i) addHolder(i, 1000 + i, i);
  addDoor(kMachine, 1, 3);
  db.exec("update MJ_HARDWARE_MJKZQCS set addd=4 where coding=101");
  struct Case {
    int fileType;
    size_t lastCounterWrite;  // 0-based among the 'L' frames of the run
    uint32_t add;
  } cases[] = {{1, 1, 4}, {2, 1, 3}, {3, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileType);
    // Only the reply to the file's last counter write is lost, so the controller holds the new
    // counters while the row still has the old ones.
    refuse = [&](uint8_t code, size_t nth) {
      return code == 'L' && nth == c.lastCounterWrite ? Fate::LoseReply : Fate::Deliver;
    };
    // The failing run ends with the negated file type.
    EXPECT_EQ(run(static_cast<uint8_t>(c.fileType)), -c.fileType);
    EXPECT_EQ(model.counters(c.fileType).add, c.add);

    refuse = nullptr;
    model.clearCommandLog();
    EXPECT_EQ(run(static_cast<uint8_t>(c.fileType)), 1000);
    // The rerun sends no entry, yet the row's counters catch up with the controller's.
    EXPECT_TRUE(commandsOf('G').empty());
    expectCounters(c.fileType, c.add, 0);
  }
}

}  // namespace
}  // namespace zentu::sync::test
