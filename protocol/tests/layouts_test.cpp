// Byte images: fixed examples and every field at its offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/codepage.h"
#include "protocol/layouts.h"

using namespace zentu::protocol;
using Bytes = std::vector<uint8_t>;

// Multi-byte fields are written high byte first: card 12345 is 0x3039, so it lands as 00 00 30 39.
// The year 26 follows as 0x1A, and door and status take the last two bytes.
TEST(Layouts, AccessRecordExample) {
  AccessRecord r;
  r.cardNo = 12345;
  r.time = {26, 3, 5, 8, 7, 9, 0};
  r.doorNo = 1;
  r.status = 0;
  uint8_t out[12];
  packAccessRecord(r, out);
  EXPECT_EQ(Bytes(out, out + 12), (Bytes{0x00, 0x00, 0x30, 0x39, 0x1A, 0x03, 0x05, 0x08, 0x07, 0x09, 0x01, 0x00}));

  // A slot holding card 5 but 0xFF where the year goes must still read as an empty slot, while the
  // packed record above must not.
  uint8_t empty[12] = {0, 0, 0, 5, 0xFF, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(unpackAccessRecord(empty).isEmptySlot());
  EXPECT_FALSE(unpackAccessRecord(out).isEmptySlot());
  AccessRecord back = unpackAccessRecord(out);
  EXPECT_EQ(back.cardNo, 12345u);
  EXPECT_EQ(back.time.second, 9);
  EXPECT_EQ(back.doorNo, 1);
}

TEST(Layouts, DateTimeBlocksAndWeekday) {
  // The seventh byte is the weekday. The seven-byte reader keeps it and the six-byte reader leaves
  // it at zero.
  DateTimeBlock t{26, 3, 5, 8, 7, 9, 5};
  uint8_t seven[7];
  packDateTime7(t, seven);
  EXPECT_EQ(Bytes(seven, seven + 7), (Bytes{26, 3, 5, 8, 7, 9, 5}));
  EXPECT_EQ(unpackDateTime7(seven).week, 5);
  EXPECT_EQ(unpackDateTime6(seven).week, 0);  // the 6-byte form has none

  struct Case {
    int y, m, d;
    uint8_t week;
  };
  // Weekdays run from Sunday as 1 to Saturday as 7. 2026-03-01 is a Sunday and gives 1, and
  // 2026-01-03 is a Saturday and gives 7. 2000-02-29 checks the leap day of a century year
  // divisible by 400.
  const Case days[] = {{2026, 3, 5, 5}, {2026, 3, 1, 1}, {2000, 2, 29, 3}, {2023, 12, 25, 2}, {2026, 1, 3, 7}};
  for (const Case& c : days) EXPECT_EQ(weekdayOf(c.y, c.m, c.d), c.week) << c.y << "-" << c.m << "-" << c.d;
}

TEST(Layouts, EmployeeForms) {
  EmployeeRecord e;
  // The largest card number and distinct bytes in every field show each field's width and place:
  // four card bytes, four password bytes, then two bytes each for time scale and permission, all
  // high byte first.
  e.cardNo = 4294967295u;
  e.password = 0x01020304;
  e.timeScaleNo = 0x0506;
  e.permissionNo = 0x0708;
  uint8_t out[12];
  packEmployee(e, out);
  EXPECT_EQ(Bytes(out, out + 12), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}));

  // Five two-byte characters do not fit nine bytes: four are kept, never half
  // of the fifth, and the rest is zero.
  e.name = zentu::utf8ToGbk("张三李四王");
  // utf8ToGbk gives two bytes per character here, so five characters make ten bytes against nine
  // bytes of room.
  ASSERT_EQ(e.name.size(), 10u);
  uint8_t named[21];
  // 0xAA marks any byte the packer leaves untouched, so a missing terminating zero at offset 20
  // would show.
  std::fill(std::begin(named), std::end(named), 0xAA);
  packEmployeeNamed(e, named);
  EXPECT_EQ(Bytes(named, named + 12), Bytes(out, out + 12));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(named + 12), 8), e.name.substr(0, 8));
  EXPECT_EQ(named[20], 0);
  EmployeeRecord back = unpackEmployeeNamed(named);
  EXPECT_EQ(zentu::gbkToUtf8(back.name), "张三李四");
  EXPECT_EQ(back.cardNo, 4294967295u);
  EXPECT_EQ(back.permissionNo, 0x0708);

  // A short name must be followed by zeros for the full nine bytes, clearing what the longer name
  // left in the same buffer.
  e.name = "Li";
  packEmployeeNamed(e, named);
  EXPECT_EQ(Bytes(named + 12, named + 21), (Bytes{'L', 'i', 0, 0, 0, 0, 0, 0, 0}));
}

// Each field gets the value of its own offset (byte i holds i + 1), so a field
// at the wrong place or of the wrong width shows up as a wrong byte.
TEST(Layouts, DoorBlockFieldOffsets) {
  // Expected offsets are: single bytes 0 to 2, the two-byte delays at 3 and 5, timeScaleNo at
  // 17–18, oneCard at 19–22, xPass at 23–26, the remaining single bytes up to 35, and series from
  // 36 to 39.
  DoorBlock d;
  d.doorNo = 1;
  d.usePass = 2;
  d.mcsy = 3;
  d.openDelay = 0x0405;
  d.openTime = 0x0607;
  d.type = 8;
  d.reader = 9;
  d.rden = 10;
  d.rtype = 11;
  d.node1En = 12;
  d.trigger1Delay = 13;
  d.node2En = 14;
  d.trigger2Delay = 15;
  d.status = 16;
  d.function = 17;
  d.timeScaleNo = 0x1213;
  d.oneCard = 0x14151617;
  d.xPass = 0x18191A1B;
  d.readerType = 28;
  d.readerFC = 29;
  d.fangQF = 30;
  d.huSuo = 31;
  d.input1 = 32;
  d.input2 = 33;
  d.outPut = 34;
  d.liandong1 = 35;
  d.liandong2 = 36;
  d.series = "ABCDE";  // one byte too long for its field
  uint8_t out[40];
  packDoorBlock(d, out);
  Bytes expected;
  for (int i = 0; i < 36; ++i) expected.push_back(static_cast<uint8_t>(i + 1));
  for (char c : std::string("ABCD")) expected.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(Bytes(out, out + 40), expected);
  // Unpacking and then packing again must reproduce the same 40 bytes, so the reader and the
  // writer agree on every offset.
  DoorBlock back = unpackDoorBlock(out);
  EXPECT_EQ(back.timeScaleNo, 0x1213);
  EXPECT_EQ(back.xPass, 0x18191A1Bu);
  EXPECT_EQ(back.series, "ABCD");
  uint8_t again[40];
  packDoorBlock(back, again);
  EXPECT_EQ(Bytes(again, again + 40), expected);

  // 258 is 0x0102, so a default block with only the time scale set shows 01 at offset 17 and 02 at
  // offset 18.
  DoorBlock scale;
  scale.timeScaleNo = 258;
  packDoorBlock(scale, out);
  EXPECT_EQ(out[17], 0x01);
  EXPECT_EQ(out[18], 0x02);
}

TEST(Layouts, ControllerBlockFieldOffsets) {
  // run(from, n) builds n consecutive byte values, so each text field carries the numbers of its
  // own offsets.
  auto run = [](uint8_t from, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(from + i);
    return s;
  };
  // Layout: server address 0–3, port 4–5, DNS name 6–25, client address 26–29, mask 30–33, gateway
  // 34–37, update time 38–41, itPass 42–43, user name 44–53, then one byte each up to offset 60.
  ControllerBlock c;
  c.serverIp = {1, 2, 3, 4};
  c.serverPort = 0x0506;
  c.serverDns = run(7, 20);
  c.clientIp = {27, 28, 29, 30};
  c.mask = {31, 32, 33, 34};
  c.gateway = {35, 36, 37, 38};
  c.updateTime = 0x2728292A;
  c.itPass = 0x2B2C;
  c.userName = run(45, 10);
  c.connectMode = 55;
  c.continued = 56;
  c.keyb = 57;
  c.sendPara = 58;
  c.bold = 59;
  c.fangQF = 60;
  c.chk = 61;
  uint8_t out[61];
  packControllerBlock(c, out);
  for (int i = 0; i < 61; ++i) EXPECT_EQ(out[i], i + 1) << "offset " << i;
  ControllerBlock back = unpackControllerBlock(out);
  EXPECT_EQ(back.serverDns, c.serverDns);
  EXPECT_EQ(back.userName, c.userName);
  EXPECT_EQ(back.gateway, c.gateway);

  // Short texts are zero padded and read back up to the first zero.
  c.serverDns = "ctl";
  c.clientIp = {192, 168, 1, 20};
  packControllerBlock(c, out);
  EXPECT_EQ(Bytes(out + 6, out + 10), (Bytes{'c', 't', 'l', 0}));
  EXPECT_EQ(Bytes(out + 26, out + 30), (Bytes{0xC0, 0xA8, 0x01, 0x14}));
  EXPECT_EQ(unpackControllerBlock(out).serverDns, "ctl");
}

TEST(Layouts, PermissionTimeScaleHoliday) {
  uint8_t perm[4];
  // Both 16-bit numbers go high byte first, so 0x1003 becomes 10 03.
  packPermission({0x1003, 0x0102}, perm);
  EXPECT_EQ(Bytes(perm, perm + 4), (Bytes{0x10, 0x03, 0x01, 0x02}));

  TimeScaleRecord t;
  // The image holds two bytes of number, three bytes each for the start and end dates, then the
  // 48-entry time table from offset 8 to 55.
  t.no = 0x0203;
  t.dateFrom = {26, 1, 2};
  t.dateTo = {26, 12, 31};
  for (size_t i = 0; i < t.timeTable.size(); ++i) t.timeTable[i] = static_cast<uint8_t>(0x80 + i);
  uint8_t scale[56];
  packTimeScale(t, scale);
  EXPECT_EQ(Bytes(scale, scale + 8), (Bytes{0x02, 0x03, 26, 1, 2, 26, 12, 31}));
  EXPECT_EQ(scale[8], 0x80);
  EXPECT_EQ(scale[55], 0x80 + 47);
  EXPECT_EQ(unpackTimeScale(scale).timeTable, t.timeTable);

  struct Case {
    HolidayRecord h;
    bool bcd;
    Bytes image;
  };
  // The plain form stores the year 26 as 0x1A. The BCD form writes decimal digits as nibbles, so
  // 26 becomes 0x26 and 99 becomes 0x99. In both forms the number takes two bytes, high byte
  // first.
  const Case holidays[] = {
      {{7, {26, 3, 5}}, false, {0x00, 0x07, 0x1A, 0x03, 0x05}},
      {{7, {26, 3, 5}}, true, {0x00, 0x07, 0x26, 0x03, 0x05}},
      {{0x0102, {23, 12, 25}}, true, {0x01, 0x02, 0x23, 0x12, 0x25}},
      {{1, {99, 10, 31}}, true, {0x00, 0x01, 0x99, 0x10, 0x31}},
  };
  for (const Case& c : holidays) {
    uint8_t out[5];
    c.bcd ? packHolidayBcd(c.h, out) : packHoliday(c.h, out);
    EXPECT_EQ(Bytes(out, out + 5), c.image);
    HolidayRecord back = c.bcd ? unpackHolidayBcd(out) : unpackHoliday(out);
    EXPECT_EQ(back.no, c.h.no);
    EXPECT_EQ(back.date.year, c.h.date.year);
    EXPECT_EQ(back.date.month, c.h.date.month);
    EXPECT_EQ(back.date.day, c.h.date.day);
  }
}
