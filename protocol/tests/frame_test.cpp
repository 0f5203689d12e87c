// Request frames byte for byte, reply decoding and acceptance, per-command
// timing, all without a transport: a scripted link records the request and
// returns a prepared reply.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/link.h"

using namespace zentu::protocol;
using Bytes = std::vector<uint8_t>;

namespace {

// Stands in for a transport. exchange records each request and its timing, counts calls and hands
// back reply unchanged, always succeeding, so framing, reply acceptance and decoding are left to
// ControllerLink's own methods.
class ScriptedLink : public ControllerLink {
 public:
  bool IsConnected() const override { return true; }
  void Close() override {}
  Bytes reply;
  Bytes lastRequest;
  CommandTiming lastTiming{};
  int exchanges = 0;

 protected:
  bool exchange(const Bytes& request, const CommandTiming& timing, Bytes& out) override {
    ++exchanges;
    lastRequest = request;
    lastTiming = timing;
    out = reply;
    return true;
  }
};

// Two hex digits, a space and the terminator need four bytes, which buf has exactly.
std::string hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02X ", v);
    s += buf;
  }
  return s;
}

}  // namespace

// A request frame reads: start 0x02, a length byte giving the end byte's offset, the command byte,
// the address high then low, any payload, a checksum and end 0x03. For the version request the
// length is 6, and 0x03 sits at offset 6.
TEST(Frame, WorkedRequestsByteForByte) {
  struct Case {
    const char* name;
    std::function<void(ControllerLink&)> call;
    Bytes expected;
  };
  uint16_t u16 = 0;
  uint32_t a = 0, d = 0;
  // It is static so that a lambda capturing nothing can still use it; it holds four 12-byte
  // records.
  static uint8_t records[4 * 12];
  // Each case runs on a fresh link with an empty reply, so the call may fail; only the request it
  // sent is compared. An address of 65537 (0x10001) goes out as 00 01.
  const Case cases[] = {
      {"version", [&](ControllerLink& l) { l.ReadVersion(1, u16); }, {0x02, 0x06, 0x37, 0x00, 0x01, 0xC0, 0x03}},
      {"open door 2", [](ControllerLink& l) { l.OpenDoor(1, 2); }, {0x02, 0x07, 0x36, 0x00, 0x01, 0x02, 0xBE, 0x03}},
      {"read 4 records", [](ControllerLink& l) { l.ReadData(1, FILE_RECORD, 0, 4, records); },
       {0x02, 0x0A, 0x45, 0x00, 0x01, 0x07, 0x00, 0x00, 0x04, 0xA3, 0x03}},
      {"read counters", [&](ControllerLink& l) { l.ReadAddDel(1, FILE_EMPLOYEE, a, d); },
       {0x02, 0x07, 0x4B, 0x00, 0x01, 0x01, 0xAA, 0x03}},
      {"address 0x1234", [&](ControllerLink& l) { l.ReadVersion(0x1234, u16); },
       {0x02, 0x06, 0x37, 0x12, 0x34, 0x7B, 0x03}},
      {"address 65537 keeps low 16 bits", [&](ControllerLink& l) { l.ReadVersion(65537, u16); },
       {0x02, 0x06, 0x37, 0x00, 0x01, 0xC0, 0x03}},
      {"read count, start 0x0102", [](ControllerLink& l) { l.WriteReadCount(1, FILE_RECORD, 0x0102); },
       {0x02, 0x09, 0x46, 0x00, 0x01, 0x07, 0x01, 0x02, 0xA4, 0x03}},
      {"write counters", [](ControllerLink& l) { l.WriteAddDel(1, 2, 0x01020304, 0x0A0B0C0D); },
       {0x02, 0x0F, 0x4C, 0x00, 0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D, 0x68, 0x03}},
  };
  // Comparing hex text makes a mismatch show both frames byte by byte.
  for (const Case& c : cases) {
    ScriptedLink link;
    c.call(link);
    EXPECT_EQ(hex(link.lastRequest), hex(c.expected)) << c.name;
  }
}

TEST(Frame, VariablePayloadFramesAndTheirLimit) {
  ScriptedLink link;
  // An empty reply frame, which is enough for AddRecord to succeed.
  link.reply = buildFrame('G', 1, nullptr, 0);
  Bytes payload(248, 0x11);
  ASSERT_TRUE(link.AddRecord(1, FILE_PERMISSION, payload.data(), payload.size()));
  // Six header bytes plus 248 payload bytes put the checksum at offset 254 and the end byte at
  // 255, the largest offset one byte can hold: 256 bytes in all.
  EXPECT_EQ(link.lastRequest.size(), 256u);
  EXPECT_EQ(link.lastRequest[1], 255);
  EXPECT_EQ(link.lastRequest[5], FILE_PERMISSION);
  EXPECT_TRUE(checksumAccepted(link.lastRequest.data(), link.lastRequest.size()));

  // One byte more cannot be described by the length byte: refused unsent
  // rather than sent with a wrapped length.
  payload.push_back(0x11);
  // An unchanged exchange count proves neither call reached the link.
  int before = link.exchanges;
  EXPECT_FALSE(link.AddRecord(1, FILE_PERMISSION, payload.data(), payload.size()));
  EXPECT_FALSE(link.DeleteRecord(1, FILE_PERMISSION, payload.data(), payload.size()));
  EXPECT_EQ(link.exchanges, before);
}

TEST(Frame, ChecksumMakesTheSumZero) {
  uint8_t buf[6] = {0x02, 0x06, 0x37, 0x00, 0x01, 0x00};
  // The five bytes sum to 0x40 (2 + 6 + 0x37 + 0 + 1), so the checksum is 0x100 - 0x40 = 0xC0, and
  // all six bytes sum to zero modulo 256.
  writeChecksum(buf, 5);
  EXPECT_EQ(buf[5], 0xC0);
  uint8_t sum = 0;
  for (uint8_t b : buf) sum = static_cast<uint8_t>(sum + b);
  EXPECT_EQ(sum, 0);
}

TEST(Frame, ReplyAcceptance) {
  struct Case {
    const char* name;
    Bytes reply;
    bool accepted;
  };
  // The first reply sums to zero: 0x02 + 0x08 + 0x37 + 0x01 + 0x01 + 0x02 = 0x45, plus 0xBB gives
  // 0x100. A missing end byte is still accepted, but a bad checksum, a length past the received
  // bytes, or a length too small for a frame is refused.
  const Case cases[] = {
      {"version reply", {0x02, 0x08, 0x37, 0x00, 0x01, 0x01, 0x02, 0xBB, 0x03}, true},
      {"end byte missing is not checked", {0x02, 0x08, 0x37, 0x00, 0x01, 0x01, 0x02, 0xBB}, true},
      {"checksum off by one", {0x02, 0x08, 0x37, 0x00, 0x01, 0x01, 0x02, 0xBC, 0x03}, false},
      {"length points past the datagram", {0x02, 0x20, 0x37, 0x00, 0x01, 0x01, 0x02, 0xBB, 0x03}, false},
      {"length too small for a frame", {0x02, 0x01, 0xFF, 0x00}, false},
      {"only a start byte", {0x02}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checksumAccepted(c.reply.data(), c.reply.size()), c.accepted) << c.name;
}

// Multi-byte fields are big-endian: 01 02 reads as 0x0102, and the counters 00 00 01 00 and FF FF
// FF FF read as 256 and 4294967295.
TEST(Frame, RepliesDecodeFromTheirOffsets) {
  ScriptedLink link;
  // Version at 5..6.
  link.reply = {0x02, 0x08, 0x37, 0x00, 0x01, 0x01, 0x02, 0xBB, 0x03};
  uint16_t version = 0;
  ASSERT_TRUE(link.ReadVersion(1, version));
  EXPECT_EQ(version, 0x0102);

  // State at 5..6, then the access record from 7.
  Bytes state = {0x00, 0x07, 0, 0, 0x30, 0x39, 26, 3, 5, 8, 7, 9, 1, 0};
  // The payload starts at offset 5, so the state 00 07 reads as 7 and the record is the 12 bytes
  // after it.
  link.reply = buildFrame('4', 1, state.data(), state.size());
  uint16_t s = 0;
  uint8_t record[12];
  ASSERT_TRUE(link.ReadState(1, s, record));
  EXPECT_EQ(s, 7);
  EXPECT_EQ(Bytes(record, record + 12), Bytes(state.begin() + 2, state.end()));

  // Data read: byte 5 is not data; records begin at 6.
  Bytes data = {0xEE};
  for (int i = 0; i < 24; ++i) data.push_back(static_cast<uint8_t>(i));
  link.reply = buildFrame('E', 1, data.data(), data.size());
  uint8_t two[24];
  ASSERT_TRUE(link.ReadData(1, FILE_RECORD, 0, 2, two));
  // The 0xEE at offset 5 must not appear among the records.
  EXPECT_EQ(Bytes(two, two + 24), Bytes(data.begin() + 1, data.end()));

  // Counters: byte 5 unused, add at 6..9, delete at 10..13.
  Bytes counters = {0xEE, 0, 0, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  link.reply = buildFrame('K', 1, counters.data(), counters.size());
  uint32_t add = 0, del = 0;
  ASSERT_TRUE(link.ReadAddDel(1, FILE_DOOR, add, del));
  EXPECT_EQ(add, 256u);
  EXPECT_EQ(del, 4294967295u);

  // Clock block at 5..11.
  Bytes clock = {26, 3, 5, 8, 7, 9, 5};
  link.reply = buildFrame('B', 1, clock.data(), clock.size());
  uint8_t block[7];
  ASSERT_TRUE(link.ReadTime(1, block));
  EXPECT_EQ(Bytes(block, block + 7), clock);
}

TEST(Frame, ReplyShorterThanTheDecodedFieldsFailsAndLeavesOutputsAlone) {
  ScriptedLink link;
  Bytes one = {0x00};
  // One payload byte where the version needs two: the call fails and version keeps 0xABCD.
  link.reply = buildFrame('7', 1, one.data(), one.size());  // one byte where two are decoded
  uint16_t version = 0xABCD;
  EXPECT_FALSE(link.ReadVersion(1, version));
  EXPECT_EQ(version, 0xABCD);

  // Here even offset 5 is absent. In the "none of four" case below that byte is present, and the
  // call succeeds.
  Bytes noData;  // not even the byte before the data
  link.reply = buildFrame('E', 1, noData.data(), noData.size());
  uint8_t out[11 * 12];
  std::fill(std::begin(out), std::end(out), 0x5A);
  EXPECT_FALSE(link.ReadData(1, FILE_RECORD, 0, 11, out));
  EXPECT_EQ(out[0], 0x5A);
}

TEST(Frame, ReadDataTakesTheRecordsAShortReplyCarriesAndMarksTheRestEmpty) {
  ScriptedLink link;
  struct Case {
    const char* name;
    size_t dataBytes;      // after the unused byte at offset 5
    size_t copiedRecords;  // whole records taken from the reply
  } cases[] = {
      {"two of four", 2 * 12, 2},
      {"two and a part of four", 2 * 12 + 5, 2},
      {"none of four", 0, 0},
      {"all four", 4 * 12, 4},
  };
  for (const Case& c : cases) {
    // payload[0] is the unused byte at offset 5 and payload[i] is i, so data byte j holds j + 1.
    // With 2 × 12 + 5 data bytes, the partial third record is dropped.
    Bytes payload(1 + c.dataBytes);
    for (size_t i = 1; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
    link.reply = buildFrame('E', 1, payload.data(), payload.size());
    uint8_t out[4 * 12];
    std::fill(std::begin(out), std::end(out), 0x5A);
    ASSERT_TRUE(link.ReadData(1, FILE_RECORD, 0, 4, out)) << c.name;
    for (size_t i = 0; i < sizeof out; ++i) {
      // Copied bytes hold i + 1, and every byte of a record the reply did not carry becomes 0xFF
      // instead of staying 0x5A.
      const uint8_t want = i < c.copiedRecords * 12 ? static_cast<uint8_t>(i + 1) : 0xFF;
      ASSERT_EQ(out[i], want) << c.name << " byte " << i;
    }
  }
}

TEST(Frame, EachCommandCarriesItsTiming) {
  struct Case {
    const char* name;
    std::function<void(ControllerLink&)> call;
    CommandTiming expected;
  };
  uint8_t block[61];
  uint16_t u16;
  uint32_t a, d;
  uint8_t rec[12];
  uint8_t payload[40] = {};
  // DeleteFile and AddRecord take different timings depending on the file kind, while doors and
  // controller share one timing for AddRecord.
  const Case cases[] = {
      {"DeleteFile cards", [](ControllerLink& l) { l.DeleteFile(1, FILE_EMPLOYEE); }, {1000, 12, 2}},
      {"DeleteFile doors", [](ControllerLink& l) { l.DeleteFile(1, FILE_DOOR); }, {200, 12, 2}},
      {"AddRecord doors", [&](ControllerLink& l) { l.AddRecord(1, FILE_DOOR, payload, 40); }, {500, 12, 1}},
      {"AddRecord controller", [&](ControllerLink& l) { l.AddRecord(1, FILE_CONTROLLER, payload, 40); }, {500, 12, 1}},
      {"AddRecord cards", [&](ControllerLink& l) { l.AddRecord(1, FILE_EMPLOYEE, payload, 12); }, {100, 12, 1}},
      {"ReadAddDel", [&](ControllerLink& l) { l.ReadAddDel(1, 1, a, d); }, {0, 32, 2}},
      {"ReadParam", [&](ControllerLink& l) { l.ReadParam(1, block); }, {50, 128, 2}},
      {"ReadState", [&](ControllerLink& l) { l.ReadState(1, u16, rec); }, {10, 32, 2}},
      {"ReadVersion", [&](ControllerLink& l) { l.ReadVersion(1, u16); }, {10, 10, 2}},
      {"ReadData", [&](ControllerLink& l) { l.ReadData(1, 7, 0, 1, rec); }, {50, 512, 2}},
      {"RestartMachine", [](ControllerLink& l) { l.RestartMachine(1); }, {1000, 12, 2}},
      {"DeleteRecord", [&](ControllerLink& l) { l.DeleteRecord(1, 1, payload, 4); }, {50, 12, 2}},
  };
  // A fresh link per case keeps one call's timing from showing up in the next.
  for (const Case& c : cases) {
    ScriptedLink link;
    c.call(link);
    EXPECT_EQ(link.lastTiming.settleMs, c.expected.settleMs) << c.name;
    EXPECT_EQ(link.lastTiming.capacity, c.expected.capacity) << c.name;
    EXPECT_EQ(link.lastTiming.waitSeconds, c.expected.waitSeconds) << c.name;
  }
}
