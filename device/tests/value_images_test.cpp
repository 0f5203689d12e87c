/*
 * Checks the byte layouts of the value classes. Every property owns its own bytes inside its class
 * image, and each write lands at the offset the controller reads. Property order fixes dispatch
 * ids, and file types map to classes and back. fieldNamed finds a property by name in a layout,
 * and writeField and readField then move values between FieldValue and those bytes.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "device/value_images.h"

using namespace zentu::device;

namespace {

// A linear search by name. A missing name records a failure and returns the first field, so the
// calling test can carry on without crashing.
const FieldSpec& fieldNamed(ValueClass cls, const std::string& name) {
  for (const auto& f : layoutOf(cls).fields)
    if (name == f.name) return f;
  ADD_FAILURE() << "no field " << name;
  return layoutOf(cls).fields[0];
}

// The fixed date passed as the date argument of every writeField call here.
const CivilDate kToday{2030, 1, 2};

}  // namespace

// owner records which field claims each byte. A byte claimed twice is an overlap, a field past the
// end fails the bound check, and a byte left at -1 belongs to no property.
TEST(ValueImages, FieldsStayInsideTheirImagesWithoutOverlap) {
  for (const auto& layout : allLayouts()) {
    std::vector<int> owner(layout.size, -1);
    for (size_t i = 0; i < layout.fields.size(); ++i) {
      const auto& f = layout.fields[i];
      ASSERT_LE(size_t{f.offset} + f.width, layout.size) << layout.className << "." << f.name;
      for (size_t b = f.offset; b < size_t{f.offset} + f.width; ++b) {
        EXPECT_EQ(owner[b], -1) << layout.className << "." << f.name << " overlaps at byte " << b;
        owner[b] = static_cast<int>(i);
      }
    }
    // Every byte of the image belongs to a property, so no byte is unreachable.
    for (size_t b = 0; b < layout.size; ++b) EXPECT_NE(owner[b], -1) << layout.className << " byte " << b;
  }
}

// Writes each property of a class with a distinct value and checks the bytes
// against the wire layout, which is what the controller reads.
TEST(ValueImages, WritesLandAtTheWireOffsets) {
  struct Write {
    const char* name;
    FieldValue value;
  };
  const struct {
    ValueClass cls;
    std::vector<Write> writes;
    std::vector<uint8_t> image;
  } cases[] = {
      {ValueClass::Employee,
       {{"CardNo", 4294967295.0}, {"Password", 123456.0}, {"TimeScaleNo", int32_t{258}}, {"PermissionNo", int32_t{4097}}},
       {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0xE2, 0x40, 0x01, 0x02, 0x10, 0x01}},
      {ValueClass::Record,
       {{"CardNo", 12345.0}, {"DoorNo", int16_t{1}}, {"Status", int16_t{0}}},
       {0x00, 0x00, 0x30, 0x39, 0, 0, 0, 0, 0, 0, 0x01, 0x00}},
      {ValueClass::Holiday, {{"No", int32_t{3}}, {"Date", std::string("2026-03-05")}}, {0x00, 0x03, 0x1A, 0x03, 0x05}},
      {ValueClass::Permissions, {{"No", int32_t{4096 * 2 + 5}}, {"TimeScaleNo", int32_t{7}}}, {0x20, 0x05, 0x00, 0x07}},
      {ValueClass::DateTimeWeek,
       {{"Year", int16_t{2026}}, {"Month", int16_t{3}}, {"Day", int16_t{5}}, {"Hour", int16_t{8}},
        {"Minute", int16_t{7}}, {"Second", int16_t{9}}, {"Week", int16_t{5}}},
       {26, 3, 5, 8, 7, 9, 5}},
  };
  for (const auto& c : cases) {
    const auto& layout = layoutOf(c.cls);
    std::vector<uint8_t> image(layout.size, 0);
    for (const auto& w : c.writes) writeField(fieldNamed(c.cls, w.name), image.data(), w.value, kToday);
    EXPECT_EQ(image, c.image) << layout.className;
  }
}

TEST(ValueImages, DoorAndControllerBlocks) {
  // Door fields are checked byte by byte: TimeScaleNo at 17 to 18, the double 1.0 as one byte at
  // 22, Liandong2 300 cut to its low byte 44 at 35, and Series text from 36.
  std::vector<uint8_t> door(40, 0);
  writeField(fieldNamed(ValueClass::Door, "TimeScaleNo"), door.data(), int32_t{258}, kToday);
  writeField(fieldNamed(ValueClass::Door, "OneCard"), door.data(), 1.0, kToday);
  writeField(fieldNamed(ValueClass::Door, "Series"), door.data(), std::string("AB"), kToday);
  writeField(fieldNamed(ValueClass::Door, "Liandong2"), door.data(), int16_t{300}, kToday);
  EXPECT_EQ(door[17], 0x01);
  EXPECT_EQ(door[18], 0x02);
  EXPECT_EQ(door[22], 0x01);
  EXPECT_EQ(door[35], 44);
  EXPECT_EQ(door[36], 'A');
  EXPECT_EQ(door[37], 'B');
  EXPECT_EQ(std::get<int32_t>(readField(fieldNamed(ValueClass::Door, "TimeScaleNo"), door.data())), 258);

  // The controller block is 61 bytes, with the gateway address at 34 to 37, the user name at 44
  // and Chk as its last byte.
  std::vector<uint8_t> ctl(61, 0);
  writeField(fieldNamed(ValueClass::Controller, "Gateway"), ctl.data(), std::string("192.168.1.1"), kToday);
  writeField(fieldNamed(ValueClass::Controller, "UserName"), ctl.data(), std::string("administrator"), kToday);
  writeField(fieldNamed(ValueClass::Controller, "Chk"), ctl.data(), int16_t{-1}, kToday);
  EXPECT_EQ(ctl[34], 192);
  EXPECT_EQ(ctl[37], 1);
  // "administrator" is cut to the ten-byte field with no terminator, and reading gives the same
  // ten characters back.
  EXPECT_EQ(std::string(ctl.begin() + 44, ctl.begin() + 54), "administra");  // ten bytes, no zero
  EXPECT_EQ(ctl[54], 0);  // ConnectMode untouched
  // -1 written to a byte keeps its low bits, 255.
  EXPECT_EQ(ctl[60], 255);
  EXPECT_EQ(std::get<std::string>(readField(fieldNamed(ValueClass::Controller, "UserName"), ctl.data())),
            "administra");
}

// Field order in a layout is the dispatch order, so the count and the first and last names pin
// each class's member list.
TEST(ValueImages, MemberOrderGivesDispatchIds) {
  const struct {
    ValueClass cls;
    size_t count;
    const char* first;
    const char* last;
  } cases[] = {
      {ValueClass::Controller, 16, "ServerIP", "Chk"},   {ValueClass::Door, 28, "DoorNo", "Series"},
      {ValueClass::Employee, 4, "CardNo", "PermissionNo"}, {ValueClass::Holiday, 2, "No", "Date"},
      {ValueClass::Permissions, 2, "No", "TimeScaleNo"}, {ValueClass::Record, 4, "Time", "Status"},
      {ValueClass::TimeScale, 4, "No", "TimeHex"},       {ValueClass::DateTime, 6, "Year", "Second"},
      {ValueClass::DateTimeWeek, 7, "Year", "Week"},
  };
  for (const auto& c : cases) {
    const auto& fields = layoutOf(c.cls).fields;
    ASSERT_EQ(fields.size(), c.count) << layoutOf(c.cls).className;
    EXPECT_STREQ(fields.front().name, c.first);
    EXPECT_STREQ(fields.back().name, c.last);
  }
}

TEST(ValueImages, FileTypesMapToClasses) {
  // File types 1 to 7 each map to a class and back again.
  for (int type = 1; type <= 7; ++type) {
    ValueClass cls{};
    ASSERT_TRUE(classOfFileType(type, cls)) << type;
    EXPECT_EQ(fileTypeOf(cls), type);
  }
  ValueClass cls{};
  EXPECT_FALSE(classOfFileType(0, cls));
  EXPECT_FALSE(classOfFileType(8, cls));
  // DateTimeWeek has no file, and asks for one give 0.
  EXPECT_EQ(fileTypeOf(ValueClass::DateTimeWeek), 0);
}

TEST(ValueImages, CurrentDateTimeIncludesWeekday) {
  uint8_t image[7] = {};
  std::time_t before = std::time(nullptr);
  fillCurrentDateTime(image, 7);
  std::time_t after = std::time(nullptr);
  // Accept either side of a second (or day) boundary crossed during the call.
  bool matched = false;
  // The image is read against the local time both before and after the call, so a second or day
  // that ticks over during the call still matches one of them.
  for (std::time_t t : {before, after}) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // The layout is year modulo 100, month from 1, day, hour, minute, second, then weekday with
    // Sunday as 1.
    matched |= image[0] == (tm.tm_year + 1900) % 100 && image[1] == tm.tm_mon + 1 && image[2] == tm.tm_mday &&
               image[3] == tm.tm_hour && image[4] == tm.tm_min && image[5] == tm.tm_sec && image[6] == tm.tm_wday + 1;
  }
  EXPECT_TRUE(matched);
}
