// The controller model through LoopbackLink, its state file, its faults and
// the small parts it is made of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/bytes.h"
#include "protocol/frame.h"
#include "protocol/layouts.h"
#include "tools/simulator/controller_model.h"
#include "tools/simulator/fault_plan.h"
#include "tools/simulator/frame_assembler.h"
#include "tools/simulator/json.h"
#include "tools/simulator/loopback_link.h"

using namespace zentu::protocol;
using namespace zentu::sim;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds a 5-byte holiday entry numbered `no` with the date {26, 1, 1}. The number is what getU16
// reads back from the entry's first two bytes in the delete test.
Bytes holiday(uint16_t no) {
  Bytes b(5);
  packHoliday({no, {26, 1, 1}}, b.data());
  return b;
}

// A size of 21 packs the named layout and any other size packs the plain one. A size other than 12
// or 21 leaves the rest of the zeroed buffer as padding.
Bytes card(uint32_t no, size_t size = 12) {
  Bytes b(size, 0);
  EmployeeRecord e;
  e.cardNo = no;
  e.timeScaleNo = 1;
  e.name = "N" + std::to_string(no);
  if (size == 21) packEmployeeNamed(e, b.data());
  else packEmployee(e, b.data());
  return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(ControllerModelTest, SeveralRecordsPerFrameKeyedAndReplaced) {
  ControllerModel m;
  // With 21-byte employee entries, a 63-byte batch is taken as three entries.
  m.setCardRecordSize(21);
  LoopbackLink link(m);
  Bytes batch = join({card(30, 21), card(10, 21), card(20, 21)});
  ASSERT_TRUE(link.AddRecord(1, FILE_EMPLOYEE, batch.data(), batch.size()));
  ASSERT_EQ(m.entries(FILE_EMPLOYEE).size(), 3u);
  // The batch arrived as 30, 10, 20, yet card 10 comes first.
  EXPECT_EQ(m.entries(FILE_EMPLOYEE)[0], card(10, 21));  // ordered by card number
  Bytes again = card(10, 21);
  again[8] = 9;  // same card, new time scale: replaces
  ASSERT_TRUE(link.AddRecord(1, FILE_EMPLOYEE, again.data(), again.size()));
  // Still three entries: the card number is the key, so the edited entry takes the old one's
  // place.
  EXPECT_EQ(m.entries(FILE_EMPLOYEE).size(), 3u);
  EXPECT_EQ(m.entries(FILE_EMPLOYEE)[0], again);

  // Reads give the 12-byte head of each entry; slots past the end are 0xFF.
  uint8_t out[48];
  // Starting at index 2 with count 4 leaves only card 30 to return. The other three 12-byte slots
  // of the 48-byte buffer come back filled.
  ASSERT_TRUE(link.ReadData(1, FILE_EMPLOYEE, 2, 4, out));
  Bytes last = card(30, 21);
  EXPECT_EQ(Bytes(out, out + 12), Bytes(last.begin(), last.begin() + 12));
  EXPECT_EQ(Bytes(out + 12, out + 24), Bytes(12, 0xFF));

  // A payload that is not whole records is refused, and nothing changes.
  Bytes ragged = card(40, 12);
  // 12 bytes are not a multiple of the 21-byte record size.
  EXPECT_FALSE(link.AddRecord(1, FILE_EMPLOYEE, ragged.data(), ragged.size()));
  EXPECT_EQ(m.entries(FILE_EMPLOYEE).size(), 3u);
}

// In the first two cases, key 2 is removed and the key 0x0103 matches no entry, which leaves 1, 3
// and 0x0104. A payload of odd length is refused and removes nothing.
TEST(ControllerModelTest, HolidayDeleteKeysTwoOrFourBytesWide) {
  struct Case {
    const char* name;
    Bytes keys;
    std::vector<uint16_t> left;
  };
  const Case cases[] = {
      {"2-byte keys", {0x00, 0x02, 0x01, 0x03}, {1, 3, 0x0104}},
      {"4-byte keys", {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x03}, {1, 3, 0x0104}},
      {"one 2-byte key", {0x01, 0x04}, {1, 2, 3}},
      {"odd length", {0x00, 0x00, 0x02}, {1, 2, 3, 0x0104}},
  };
  for (const Case& c : cases) {
    ControllerModel m;
    for (uint16_t no : {1, 2, 3, 0x0104}) m.putEntry(FILE_HOLIDAY, holiday(no));
    LoopbackLink link(m);
    bool ok = link.DeleteRecord(1, FILE_HOLIDAY, c.keys.data(), c.keys.size());
    // The delete succeeds exactly when the payload length is even.
    EXPECT_EQ(ok, c.keys.size() % 2 == 0) << c.name;
    std::vector<uint16_t> left;
    for (const Bytes& e : m.entries(FILE_HOLIDAY)) left.push_back(getU16(e.data()));
    EXPECT_EQ(left, c.left) << c.name;
  }
}

// A model at address 7 fails a read sent to address 8 and answers one sent to 7.
TEST(ControllerModelTest, AddressFilterAndCommandLog) {
  ControllerModel m;
  m.setAddress(7);
  LoopbackLink link(m);
  uint16_t v = 0;
  EXPECT_FALSE(link.ReadVersion(8, v));
  EXPECT_TRUE(link.ReadVersion(7, v));
  Bytes two = join({holiday(1), holiday(2)});
  EXPECT_TRUE(link.AddRecord(7, FILE_HOLIDAY, two.data(), two.size()));
  // Three entries from two reads and one add: the read sent to address 8 is logged as well. The
  // add's payload of 11 bytes is one file byte plus two 5-byte holidays.
  ASSERT_EQ(m.commandLog().size(), 3u);
  EXPECT_EQ(m.commandLog()[0].code, '7');
  EXPECT_EQ(m.commandLog()[2].code, 'G');
  EXPECT_EQ(m.commandLog()[2].payloadLength, 11u);
  // Malformed frames are not commands.
  EXPECT_TRUE(m.handle({0x02, 0x06, 0x37, 0x00, 0x07, 0xC1, 0x03}).empty());
  // The malformed frame got an empty reply and added nothing to the log.
  EXPECT_EQ(m.commandLog().size(), 3u);
}

TEST(ControllerModelTest, ReadPointerNeverPassesTheEnd) {
  ControllerModel m;
  for (int i = 0; i < 3; ++i) m.pushRecord(1000 + i, "2026-03-05 08:00:00", 1, 0);
  LoopbackLink link(m);
  // A read count of 10 past 3 records is clamped, and the read pointer stops at 3.
  ASSERT_TRUE(link.WriteReadCount(1, FILE_RECORD, 10));
  EXPECT_EQ(m.readPointer(), 3u);
  uint16_t count = 9;
  ASSERT_TRUE(link.ReadRecordCount(1, FILE_RECORD, count));
  EXPECT_EQ(count, 0);
  uint8_t rec[12];
  // With every record read, position 0 comes back as an empty slot.
  ASSERT_TRUE(link.ReadData(1, FILE_RECORD, 0, 1, rec));
  EXPECT_TRUE(unpackAccessRecord(rec).isEmptySlot());
  // Twenty records fill one reply; twenty-one do not fit a frame.
  uint8_t many[21 * 12];
  EXPECT_TRUE(link.ReadData(1, FILE_RECORD, 0, 20, many));
  EXPECT_FALSE(link.ReadData(1, FILE_RECORD, 0, 21, many));
}

TEST(ControllerModelTest, ExtractionAreas) {
  ControllerModel m;
  Bytes page = text("smart.card.system");
  // 22 + 12 = 34 bytes: the 17-byte marker, then 0x01 filler.
  page.resize(22 + 12, 0x01);
  m.setAreaPages("L1", {page});
  struct Case {
    const char* request;
    int expect;  // 0 the page, 1 the end reply, 2 no answer
  };
  // Each request is the marker, a code of three or five characters, an area such as "L1" and a
  // five-digit page. Page 00001 of L1 lies past its only page, and L4 has no pages: both get the
  // end reply. L2, a non-digit in the page and a seven-character code get no answer.
  const Case cases[] = {
      {"smart.card.system12345L100000", 0},
      {"smart.card.system345L100000", 0},  // a code of three characters
      {"smart.card.system12345L100001", 1},
      {"smart.card.system12345L400000", 1},  // an area without pages
      {"smart.card.system12345L200000", 2},
      {"smart.card.system12345L1000x0", 2},
      {"smart.card.system1234567L100000", 2},
  };
  for (const Case& c : cases) {
    Bytes reply = m.handle(text(c.request));
    switch (c.expect) {
      case 0: EXPECT_EQ(reply, page) << c.request; break;
      case 1:
        // An end reply is at least 23 bytes long, starts with the marker and has 0xFF at byte 22.
        ASSERT_GE(reply.size(), 23u) << c.request;
        EXPECT_EQ(reply[22], 0xFF) << c.request;
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 17), text("smart.card.system"));
        break;
      default: EXPECT_TRUE(reply.empty()) << c.request;
    }
  }
}

// Uses extreme values: card and counter 4294967295, a raw record of all 0xFF bytes, and 21-byte
// card records.
TEST(ControllerModelTest, StateRoundTrip) {
  ControllerModel m;
  m.setAddress(0x1234);
  m.setCardRecordSize(21);
  m.setVersion(0x0304);
  m.setState(9);
  m.setClock("2026-03-05 08:07:09");
  m.putEntry(FILE_EMPLOYEE, card(4294967295u, 21));
  m.putEntry(FILE_HOLIDAY, holiday(2));
  m.setCounters(FILE_EMPLOYEE, {4294967295u, 3});
  m.pushRecord(12345, "2026-03-05 08:07:09", 1, 0);
  RecordBytes raw;
  raw.fill(0xFF);
  m.pushRecordBytes(raw);
  m.setAreaPages("L4", {text("smart.card.system\x01")});

  ControllerModel copy;
  copy.loadJson(m.saveJson());
  // Saving the loaded copy gives the very same text, so every field set above survives a load.
  EXPECT_EQ(copy.saveJson(), m.saveJson());
  EXPECT_EQ(copy.address(), m.address());
  EXPECT_EQ(copy.cardRecordSize(), 21u);
  EXPECT_EQ(copy.entries(FILE_EMPLOYEE), m.entries(FILE_EMPLOYEE));
  EXPECT_EQ(copy.counters(FILE_EMPLOYEE), m.counters(FILE_EMPLOYEE));
  EXPECT_EQ(copy.records(), m.records());
  EXPECT_EQ(copy.areaPages("L4"), m.areaPages("L4"));
  EXPECT_EQ(formatRecordTime(copy.clock()), "2026-03-05 08:07:09");
}

// Each bad state must throw a StateError whose text names the problem. setVersion gives the model
// a non-default value beforehand, so a partly applied load would show up as a change in the saved
// text.
TEST(ControllerModelTest, MalformedStateIsRefusedAndLeavesTheModelAlone) {
  struct Case {
    const char* json;
    const char* mentions;
  };
  const Case cases[] = {
      {"{\"version\": 1,", "not valid JSON"},
      {"[1, 2]", "expected a JSON object"},
      {"{\"adress\": 1}", "adress"},
      {"{\"address\": 70000}", "address"},
      {"{\"card_record_size\": 13}", "card_record_size"},
      {"{\"files\": {\"7\": []}}", "unknown file type"},
      {"{\"files\": {\"6\": [\"0001\"]}}", "files.6[0]"},
      {"{\"files\": {\"6\": [\"00011A0305\", \"00011A0306\"]}}", "a second entry"},
      {"{\"files\": {\"4\": [\"zz000000\"]}}", "not a hex string"},
      {"{\"counters\": {\"1\": [1]}}", "counters.1"},
      {"{\"records\": [{\"card\": 1, \"time\": \"2026-02-30 00:00:00\", \"door\": 1, \"status\": 0}]}",
       "records[0].time"},
      {"{\"records\": [{\"card\": -1, \"time\": \"2026-02-03 00:00:00\", \"door\": 1, \"status\": 0}]}",
       "records[0].card"},
      {"{\"records\": [], \"read_pointer\": 1}", "read_pointer"},
      {"{\"clock\": \"yesterday\"}", "clock"},
      {"{\"areas\": {\"L2\": []}}", "unknown area"},
  };
  for (const Case& c : cases) {
    ControllerModel m;
    m.setVersion(0x0777);
    std::string before = m.saveJson();
    try {
      m.loadJson(c.json);
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const StateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
    EXPECT_EQ(m.saveJson(), before) << c.json;
  }
}

// Replies are numbered 1 to 4. The first is only delayed. The second is corrupted (every 2nd). The
// third is dropped (every 3rd). The fourth is corrupted again and, as the 4th, is preceded by a
// stale copy of the last reply sent, the corrupted second. That gives two corruptions, one repeat,
// and three delays, one for each reply not dropped.
TEST(FaultPlanTest, ShapesRepliesDeterministically) {
  FaultSettings s;
  s.dropEvery = 3;
  s.corruptEvery = 2;
  s.staleEvery = 4;
  s.delayMs = 5;
  FaultPlan plan(s);
  Bytes r1 = buildFrame('7', 1, nullptr, 0), r2 = buildFrame('B', 1, nullptr, 0), r4 = buildFrame('D', 1, nullptr, 0);
  auto t1 = plan.shape(r1, false);
  ASSERT_EQ(t1.size(), 1u);
  EXPECT_EQ(t1[0].bytes, r1);
  EXPECT_EQ(t1[0].pauseBeforeMs, 5u);
  auto t2 = plan.shape(r2, false);
  ASSERT_EQ(t2.size(), 1u);
  EXPECT_FALSE(checksumAccepted(t2[0].bytes.data(), t2[0].bytes.size()));
  EXPECT_TRUE(plan.shape(r1, false).empty());  // third: dropped
  auto t4 = plan.shape(r4, false);              // fourth: corrupted, after a stale copy of the second
  ASSERT_EQ(t4.size(), 2u);
  EXPECT_EQ(t4[0].bytes, t2[0].bytes);
  // Index 2 of a built frame holds the command code, so the real fourth reply follows the stale
  // copy.
  EXPECT_EQ(t4[1].bytes[2], 'D');
  const FaultCounts& counts = plan.counts();
  EXPECT_EQ(counts.replies, 4u);
  EXPECT_EQ(counts.dropped, 1u);
  EXPECT_EQ(counts.corrupted, 2u);
  EXPECT_EQ(counts.repeated, 1u);
  EXPECT_EQ(counts.delayed, 3u);

  FaultSettings split;
  split.splitPieces = 3;
  split.splitPauseMs = 7;
  FaultPlan pieces(split);
  // Over serial, the 61-byte-payload frame goes out in three pieces that join back into the whole
  // frame, with the 7 ms pause before every piece but the first.
  Bytes big = buildFrame('1', 1, Bytes(61, 1).data(), 61);
  auto serial = pieces.shape(big, true);
  ASSERT_EQ(serial.size(), 3u);
  EXPECT_EQ(join({serial[0].bytes, serial[1].bytes, serial[2].bytes}), big);
  EXPECT_EQ(serial[1].pauseBeforeMs, 7u);
  EXPECT_EQ(pieces.shape(big, false).size(), 1u);  // UDP replies stay whole

  FaultSettings late;
  late.delayMs = 2100;
  late.delayEvery = 2;
  FaultPlan someLate(late);
  // With delayEvery 2, only every second reply waits: the first gets 0 ms, the second 2100 ms and
  // the third 0 ms.
  EXPECT_EQ(someLate.shape(r1, false)[0].pauseBeforeMs, 0u);
  EXPECT_EQ(someLate.shape(r1, false)[0].pauseBeforeMs, 2100u);
  EXPECT_EQ(someLate.shape(r1, true)[0].pauseBeforeMs, 0u);
}

TEST(LoopbackLinkTest, FaultsAndDisconnection) {
  ControllerModel m;
  FaultSettings s;
  s.corruptEvery = 2;
  // With corruptEvery 2, the second exchange fails on a bad reply.
  LoopbackLink link(m, s);
  uint16_t v;
  EXPECT_TRUE(link.ReadVersion(1, v));
  EXPECT_FALSE(link.ReadVersion(1, v));
  link.Close();
  EXPECT_FALSE(link.ReadVersion(1, v));
  // The read made while closed does not count as an exchange.
  EXPECT_EQ(link.exchanges(), 2u);
  link.Connect();
  EXPECT_TRUE(link.ReadVersion(1, v));
}

TEST(FrameAssemblerTest, ResynchronisesOnTheNextFrame) {
  Bytes a = buildFrame('7', 1, nullptr, 0);
  Bytes b = buildFrame('6', 1, Bytes{2}.data(), 1);
  Bytes broken = a;
  broken[5] ^= 0x01;
  // Two stray bytes, a frame with one bit flipped, then two good frames, fed four bytes at a time
  // so that frames straddle the feeds.
  Bytes stream = join({{0x55, 0x03}, broken, a, b});
  FrameAssembler as;
  std::vector<Bytes> got;
  Bytes frame;
  for (size_t i = 0; i < stream.size(); i += 4) {  // arrives four bytes at a time
    as.feed(stream.data() + i, std::min<size_t>(4, stream.size() - i));
    while (as.next(frame)) got.push_back(frame);
  }
  // The stray bytes and the damaged frame are skipped, and only a and b come out, in order.
  EXPECT_EQ(got, (std::vector<Bytes>{a, b}));
  EXPECT_FALSE(as.pending());
}

// 4294967295 stays an exact integer, 1.5 is not an integer, and the escapes and the surrogate pair
// decode to UTF-8. Writing and parsing again gives the same text.
TEST(JsonTest, ReadsAndWritesTheKindsItNeeds) {
  json::Value v = json::parse(
      " {\"n\": 4294967295, \"neg\": -3, \"f\": 1.5, \"s\": \"a\\\"b\\u00e9\\ud83d\\ude00\\n\", \"l\": [true, false, "
      "null], \"o\": {}} ");
  EXPECT_EQ(v.find("n")->integer, 4294967295LL);
  EXPECT_EQ(v.find("neg")->integer, -3);
  EXPECT_FALSE(v.find("f")->isInteger);
  EXPECT_EQ(v.find("s")->text, "a\"b\xC3\xA9\xF0\x9F\x98\x80\n");
  EXPECT_EQ(v.find("l")->items.size(), 3u);
  json::Value again = json::parse(json::write(v));
  EXPECT_EQ(json::write(again), json::write(v));

  // Each fails differently: empty input, unclosed object, missing colon, trailing comma, leading
  // zero, unknown escape, repeated key, cut-off literal, text after the value, and a lone high
  // surrogate.
  const char* bad[] = {"", "{", "{\"a\" 1}", "[1,]", "01", "\"\\x\"", "{\"a\":1,\"a\":2}", "tru", "[1] 2",
                       "\"\\ud800\""};
  for (const char* t : bad) EXPECT_THROW(json::parse(t), json::ParseError) << t;
  try {
    json::parse("{\n  \"a\": ?\n}");
  } catch (const json::ParseError& e) {
    // The "?" sits on the second line of the input.
    EXPECT_EQ(e.line, 2u);
  }
}
