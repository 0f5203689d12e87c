/*
 * Checks the text of area requests, the HTML rows made from one reply, the marker and end-of-area
 * tests, and readArea's page loop. Replies are built with the scripted-exchange helpers and fitted
 * to the fixed reply buffer by asReply. readArea is driven by a ScriptedExchange that logs every
 * sent request, so each test can assert the page sequence and where the loop stopped.
 */
#include <gtest/gtest.h>

#include "tools/upload/area_reader.h"
#include "tools/upload/extraction_format.h"
#include "tools/upload/tests/scripted_exchange.h"

using namespace zentu::tools;
using namespace zentu::tools::testing;

namespace {

// Longer input is cut at the buffer's size, and the value-initialised rest stays zero. That is why
// entries past the end of a short reply read as zeros.
ExtractionReply asReply(const Bytes& bytes) {
  ExtractionReply r{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), r.size()), r.begin());
  return r;
}

std::string wideRow(unsigned a, unsigned b, int c, int d) {
  return "<tr><td>" + std::to_string(a) + "</td><td>" + std::to_string(b) + "</td><td>" + std::to_string(c) +
         "</td><td>" + std::to_string(d) + "</td></tr>";
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

Bytes repeatBytes(const Bytes& b, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// These are the blank spanning rows that close a page once its end mark is met. A walk that runs
// out of entries without meeting a mark emits none.
const std::string kWideEnd = "<tr><td colspan=4>&nbsp;</td></tr>";
const std::string kNarrowEnd = "<tr><td colspan=2>&nbsp;</td></tr>";

}  // namespace

TEST(ExtractionFormat, RequestTexts) {
  struct Case {
    const char* code;
    Area area;
    unsigned page;
    const char* want;
  } cases[] = {
      {"12345", Area::L1, 0, "smart.card.system12345L100000"},
      {"1234567", Area::L8, 42, "smart.card.system34567L800042"},  // last five characters
      {"123", Area::L4, 7, "smart.card.system123L400007"},         // a short code goes whole
      {"00001", Area::L4, 99999, "smart.card.system00001L499999"},
  };
  // A request is the 17-character prefix, then the code's last five characters, then the area
  // name, then the page padded to five digits. For example, code 1234567, area L8 and page 42 give
  // 34567, L8, 00042.
  for (const auto& c : cases) EXPECT_EQ(areaRequest(c.code, c.area, c.page), c.want);
  // 17 + 5 + 2 + 5 = 29 characters for a five-character code.
  EXPECT_EQ(areaRequest("12345", Area::L1, 0).size(), 29u);
}

TEST(ExtractionFormat, RowsOfOneReply) {
  struct Case {
    const char* name;
    Area area;
    Bytes reply;
    std::string want;
  } cases[] = {
      {"end mark in the third entry", Area::L1,
       reply(concat({wideEntry(4000000000u, 7, 65534, 1), wideEntry(1, 2, 3, 4), wideEntry(9, 9, 0xFFFF, 9),
                     wideEntry(5, 5, 5, 5)})),
       wideRow(4000000000u, 7, 65534, 1) + wideRow(1, 2, 3, 4) + kWideEnd},
      // Entries past the end of a short reply read as zeros.
      {"short wide reply", Area::L8, reply(wideEntry(1, 2, 3, 4)), wideRow(1, 2, 3, 4) + repeat(wideRow(0, 0, 0, 0), 20)},
      {"narrow entries", Area::L4, reply(concat({narrowEntry(65535 - 1, 2), narrowEntry(3, 65535)})),
       "<tr><td>65534</td><td>2</td></tr><tr><td>3</td><td>65535</td></tr>" + kNarrowEnd},
      {"narrow first column 0", Area::L4, reply(narrowEntry(0, 5)), kNarrowEnd},
      {"narrow first column FFFF", Area::L4, reply(concat({narrowEntry(1, 1), narrowEntry(0xFFFF, 1)})),
       "<tr><td>1</td><td>1</td></tr>" + kNarrowEnd},
  };
  // A wide entry ends the page when its third field is 0xFFFF, and a narrow one when its first
  // column is 0 or 0xFFFF. Nothing after the mark is read, and the blank row appears only when a
  // mark was met.
  for (const auto& c : cases) EXPECT_EQ(replyRows(c.area, asReply(c.reply)), c.want) << c.name;

  // A full reply walks exactly 21 or 64 entries and no further.
  Bytes wide, narrow;
  // No entry here is an end mark, so only the entry limit stops these walks: 21 wide entries of 12
  // bytes, or 64 narrow ones of 4 bytes.
  for (int i = 0; i < 22; ++i) wide = concat({wide, wideEntry(i + 1, 0, 1, 0)});
  for (int i = 0; i < 65; ++i) narrow = concat({narrow, narrowEntry(i + 1, 0)});
  EXPECT_EQ(replyRows(Area::L1, asReply(reply(wide))).find(wideRow(22, 0, 1, 0)), std::string::npos);
  EXPECT_NE(replyRows(Area::L1, asReply(reply(wide))).find(wideRow(21, 0, 1, 0)), std::string::npos);
  const std::string narrowRows = replyRows(Area::L4, asReply(reply(narrow)));
  EXPECT_NE(narrowRows.find("<tr><td>64</td>"), std::string::npos);
  EXPECT_EQ(narrowRows.find("<tr><td>65</td>"), std::string::npos);
}

TEST(ExtractionFormat, MarkerMustComeBeforeTheFirstZeroByte) {
  Bytes late(40, 'x');
  // The zero at offset 5 ends the searched text before the marker copied at offset 10, so this
  // reply counts as unmarked.
  late[5] = 0;
  std::memcpy(late.data() + 10, kReplyMarker, 17);
  Bytes full(kReplyCapacity, 'x');  // no zero byte anywhere: the search stays inside the buffer
  std::memcpy(full.data() + kReplyCapacity - 17, kReplyMarker, 17);
  Bytes fullWithout(kReplyCapacity, 'x');
  struct Case {
    const char* name;
    Bytes bytes;
    bool want;
  } cases[] = {
      {"at the start", reply({1, 2}), true},
      {"absent", reply({1, 2}, false), false},
      {"after a zero byte", late, false},
      {"ending on the last byte", full, true},
      {"buffer full, no marker", fullWithout, false},
  };
  for (const auto& c : cases) EXPECT_EQ(replyHasMarker(asReply(c.bytes)), c.want) << c.name;
  // End detection needs no marker, since a buffer of all 0xFF ends the area. The next two replies
  // show that the second entry byte decides: 0xFF there ends the area even after 0x00, while 0xFE
  // followed by 0x00 does not.
  EXPECT_TRUE(replyEndsArea(asReply(Bytes(kReplyCapacity, 0xFF))));
  EXPECT_TRUE(replyEndsArea(asReply(reply({0x00, 0xFF}))));
  EXPECT_FALSE(replyEndsArea(asReply(reply({0xFE, 0x00}))));
}

TEST(AreaReader, PagesUntilTheAreaEnds) {
  struct Case {
    const char* name;
    std::vector<std::optional<Bytes>> replies;
    int failSendAt;
    size_t requests;
    std::string rows;
  } cases[] = {
      {"no-data reply first", {noData()}, -1, 1, ""},
      {"reply full of 0xFF", {Bytes(400, 0xFF)}, -1, 1, ""},
      {"two pages then no data",
       {reply(concat({wideEntry(1, 1, 1, 1), wideEntry(0, 0, 0xFFFF, 0)})),
        reply(concat({wideEntry(2, 2, 2, 2), wideEntry(0, 0, 0xFFFF, 0)})), noData()},
       -1, 3, wideRow(1, 1, 1, 1) + kWideEnd + wideRow(2, 2, 2, 2) + kWideEnd},
      // A reply without the marker writes nothing, and the next page is still asked for.
      {"foreign reply skipped",
       {reply(wideEntry(7, 7, 7, 7), false), reply(concat({wideEntry(3, 3, 3, 3), wideEntry(0, 0, 0xFFFF, 0)})),
        noData()},
       -1, 3, wideRow(3, 3, 3, 3) + kWideEnd},
      {"silence ends the area", {reply(concat({wideEntry(1, 1, 1, 1), wideEntry(0, 0, 0xFFFF, 0)})), std::nullopt},
       -1, 2, wideRow(1, 1, 1, 1) + kWideEnd},
      {"send failure ends the area", {reply(concat({wideEntry(1, 1, 1, 1), wideEntry(0, 0, 0xFFFF, 0)}))}, 1, 1,
       wideRow(1, 1, 1, 1) + kWideEnd},
      // An over-long reply is cut at 283 bytes; the walk never reaches past it.
      {"over-long reply",
       {reply(repeatBytes(wideEntry(1, 2, 3, 4), 30)), noData()}, -1, 2, repeat(wideRow(1, 2, 3, 4), 21)},
      {"short reply", {Bytes(kReplyMarker, kReplyMarker + 17), noData()}, -1, 2, repeat(wideRow(0, 0, 0, 0), 21)},
  };
  // Every case reads L8 for code 1234567 on a fresh exchange. A failed send is not logged, so the
  // send-failure case counts one request. The foreign reply adds no rows but still uses up page 0.
  for (const auto& c : cases) {
    ScriptedExchange exchange;
    exchange.replies = c.replies;
    exchange.failSendAt = c.failSendAt;
    std::string rows;
    readArea(exchange, "1234567", Area::L8, [&](const std::string& r) { rows += r; });
    EXPECT_EQ(exchange.requests.size(), c.requests) << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
    for (size_t i = 0; i < exchange.requests.size(); ++i)
      EXPECT_EQ(exchange.requests[i], areaRequest("1234567", Area::L8, unsigned(i))) << c.name;
  }
}

// A controller that answers every page without ever saying "no more data" would
// keep the tool asking forever; the page number has five digits, so the area ends
// after page 99999.
TEST(AreaReader, StopsAfterTheLastNameablePage) {
  ScriptedExchange exchange;
  // The fallback reply has no marker and zero entry bytes, so it neither adds rows nor ends the
  // area. Only the five-digit page limit stops the loop.
  exchange.afterScript = reply({}, false);
  readArea(exchange, "1", Area::L4, [](const std::string&) {});
  ASSERT_EQ(exchange.requests.size(), 100000u);
  EXPECT_EQ(exchange.requests.back(), "smart.card.system1L499999");
}
