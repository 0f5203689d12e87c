/*
 * Tests the value objects end to end through late-bound dispatch, as a client would use them. Each
 * test builds a fresh object with make, then writes and reads properties by name through
 * LateBound. It checks several things: how each field kind converts or cuts its value, the error
 * codes of rejected writes, the initial image contents, dispatch identifiers, and the embedded
 * date-time of a record. The tests also check that live-object counting covers embedded objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/value_objects.h"
#include "device/tests/late_bound.h"
#include "zentu/hresult.h"
#include "platform/automation/object_count.h"
#include "platform/common/strprintf.h"

using namespace zentu::device;
using namespace zentu::device::testing;
using namespace zentu::automation;

namespace {

// Wraps a new value object of the class so that the tests reach its properties by name through
// dispatch.
LateBound make(ValueClass cls) { return LateBound{DispatchRef(makeValueObject(cls).get())}; }

// Formats the local date the way Date fields read back: two-digit year, month and day. For
// example, 5 March 2026 gives "26-03-05".
std::string todayText() {
  CivilDate d = localToday();
  return zentu::strprintf("%02d-%02d-%02d", d.year % 100, d.month, d.day);
}

}  // namespace

// Each row is written once and read back, and the read must have the given automation type and
// value. The byte fields keep the low eight bits: 300 reads 44, because 300 − 256 = 44, and −1
// reads 255. The two-byte field keeps the low sixteen bits, so 65536 + 7 reads 7. Series is four
// bytes wide, so "ABCDEF" reads "ABCD". A Year of 2026 reads 26.
TEST(ValueObjects, PropertiesConvertThroughDispatch) {
  const struct {
    ValueClass cls;
    const char* property;
    Variant written;
    Variant reads;
  } cases[] = {
      {ValueClass::Employee, "CardNo", 4294967295.0, 4294967295.0},
      {ValueClass::Employee, "CardNo", 4294967296.0, 0.0},
      {ValueClass::Employee, "cardno", -1.0, 4294967295.0},  // names match without regard to case
      {ValueClass::Employee, "Password", "123456", 123456.0},  // a number given as text
      {ValueClass::Door, "TimeScaleNo", int32_t{258}, int32_t{258}},
      {ValueClass::Door, "TimeScaleNo", int32_t{65536 + 7}, int32_t{7}},
      {ValueClass::Door, "Liandong2", int16_t{300}, int16_t{44}},
      {ValueClass::Door, "Status", int16_t{-1}, int16_t{255}},
      {ValueClass::Door, "Series", "ABCDEF", "ABCD"},
      {ValueClass::Controller, "ServerIP", "", "0.0.0.0"},
      {ValueClass::Controller, "Mask", "10.1", "10.0.0.1"},
      {ValueClass::Controller, "Gateway", "192.168.1.20", "192.168.1.20"},
      {ValueClass::Controller, "ServerDNS", "门禁服务器", "门禁服务器"},
      {ValueClass::Controller, "UpdateTime", 60.9, 60.0},
      {ValueClass::Holiday, "Date", "2026-03-05", "26-03-05"},
      {ValueClass::TimeScale, "DateTo", "2026/12/31", "26-12-31"},
      {ValueClass::DateTime, "Year", int16_t{2026}, int16_t{26}},
      {ValueClass::DateTimeWeek, "Year", int16_t{1999}, int16_t{99}},
      {ValueClass::DateTimeWeek, "Week", int16_t{7}, int16_t{7}},
      {ValueClass::Record, "DoorNo", int16_t{4}, int16_t{4}},
  };
  // Each case uses a new object, so no earlier write can leak into the value read back.
  for (const auto& c : cases) {
    LateBound o = make(c.cls);
    ASSERT_EQ(o.put(c.property, c.written), S_OK) << c.property;
    Variant got = o.get(c.property);
    // The type is checked first because each typed accessor below only holds for its own
    // alternative.
    ASSERT_EQ(got.type(), c.reads.type()) << c.property;
    // Strings fall to the default branch and are compared as UTF-8.
    switch (got.type()) {
      case VT::I2: EXPECT_EQ(got.i2(), c.reads.i2()) << c.property; break;
      case VT::I4: EXPECT_EQ(got.i4(), c.reads.i4()) << c.property; break;
      case VT::R8: EXPECT_EQ(got.r8(), c.reads.r8()) << c.property; break;
      default: EXPECT_EQ(got.utf8(), c.reads.utf8()) << c.property; break;
    }
  }
}

TEST(ValueObjects, InitialContent) {
  EXPECT_EQ(make(ValueClass::Controller).get("ClientIP").utf8(), "0.0.0.0");
  // The 48-byte time table reads as 96 hex digits, all zero on a new object.
  EXPECT_EQ(make(ValueClass::TimeScale).get("TimeHex").utf8(), std::string(96, '0'));
  EXPECT_EQ(make(ValueClass::Employee).get("CardNo").r8(), 0.0);
  // The date-time classes start at the current local time.
  std::string before = todayText();
  LateBound now = make(ValueClass::DateTimeWeek);
  std::string date = zentu::strprintf("%02d-%02d-%02d", now.get("Year").i2(), now.get("Month").i2(), now.get("Day").i2());
  EXPECT_TRUE(date == before || date == todayText()) << date;
  EXPECT_GE(now.get("Week").i2(), 1);
  EXPECT_LE(now.get("Week").i2(), 7);
}

// A Date that does not parse is stored as the writer's current local date, not rejected.
TEST(ValueObjects, UnparseableDateStoresToday) {
  LateBound holiday = make(ValueClass::Holiday);
  std::string before = todayText();
  ASSERT_EQ(holiday.put("Date", "no date at all"), S_OK);
  std::string stored = holiday.get("Date").utf8();
  EXPECT_TRUE(stored == before || stored == todayText()) << stored;
}

// The first write fills all 48 bytes with 0x11. The 95 digits then give 47 whole bytes, read back
// in upper case as 94 'A's. The 48th byte keeps 0x11, so the value ends in "11".
TEST(ValueObjects, TimeHexKeepsBytesAfterTheFirstBadDigit) {
  LateBound scale = make(ValueClass::TimeScale);
  std::string ones(96, '1');
  ASSERT_EQ(scale.put("TimeHex", ones), S_OK);
  std::string digits95(95, 'a');
  ASSERT_EQ(scale.put("TimeHex", digits95), S_OK);
  EXPECT_EQ(scale.get("TimeHex").utf8(), std::string(94, 'A') + "11");
}

TEST(ValueObjects, BadWritesGiveAutomationErrorsAndChangeNothing) {
  LateBound employee = make(ValueClass::Employee);
  // The known value 5 lets the end of the test show that no rejected write below changed the
  // field.
  ASSERT_EQ(employee.put("TimeScaleNo", int32_t{5}), S_OK);
  const struct {
    const char* property;
    Variant value;
    HRESULT hr;
  } cases[] = {
      {"TimeScaleNo", "five", DISP_E_TYPEMISMATCH},
      {"TimeScaleNo", 3e10, DISP_E_OVERFLOW},
      {"TimeScaleNo", Variant::null(), DISP_E_TYPEMISMATCH},
      {"TimeScaleNo", SafeArray::vector(VT::VARIANT, 0, {Variant(int32_t{1})}), DISP_E_TYPEMISMATCH},
      {"NoSuchProperty", int32_t{1}, DISP_E_UNKNOWNNAME},
  };
  for (const auto& c : cases) EXPECT_EQ(employee.put(c.property, c.value), c.hr) << c.property;
  EXPECT_EQ(employee.get("TimeScaleNo").i4(), 5);

  LateBound dt = make(ValueClass::DateTime);
  // 70000 is out of range for a short, so the write fails with an overflow and never reaches the
  // two-digit year rule.
  EXPECT_EQ(dt.put("Year", int32_t{70000}), DISP_E_OVERFLOW);  // beyond a short
  Variant result;
  // A property put with two arguments, and a get with one, are both rejected by argument count.
  EXPECT_EQ(employee.invoke("CardNo", DISPATCH_PROPERTYPUT, {Variant(1.0), Variant(2.0)}, nullptr),
            DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(employee.invoke("CardNo", DISPATCH_PROPERTYGET, {Variant(1.0)}, &result), DISP_E_BADPARAMCOUNT);
}

// Texts are cut to their field widths: 20 bytes for ServerDNS and 10 for UserName.
TEST(ValueObjects, LongTextsAreCutToTheirFields) {
  LateBound controller = make(ValueClass::Controller);
  std::string huge(200000, 'x');
  ASSERT_EQ(controller.put("ServerDNS", huge), S_OK);
  ASSERT_EQ(controller.put("UserName", huge), S_OK);
  // The test expects only four dotted parts to be kept, with the leading non-numeric part reading
  // as 0.
  ASSERT_EQ(controller.put("ServerIP", huge + ".1.2.3.4.5"), S_OK);
  EXPECT_EQ(controller.get("ServerDNS").utf8(), std::string(20, 'x'));
  EXPECT_EQ(controller.get("UserName").utf8(), std::string(10, 'x'));
  EXPECT_EQ(controller.get("ServerIP").utf8(), "0.1.2.3");
  // ServerPort starts at the byte right after ServerIP, so this shows the long IP write stayed
  // inside its four bytes.
  EXPECT_EQ(controller.get("ServerPort").i4(), 0);  // the field after ServerIP is untouched
}

// Dispatch identifiers are table position + 1, not byte offsets. For example, Record's Time is
// listed first and gets 1, although its bytes start at offset 4.
TEST(ValueObjects, DispatchIdsFollowMemberOrder) {
  const struct {
    ValueClass cls;
    const char* member;
    DISPID id;
  } cases[] = {
      {ValueClass::Controller, "ServerIP", 1}, {ValueClass::Controller, "Chk", 16}, {ValueClass::Door, "Series", 28},
      {ValueClass::Door, "OneCard", 17},       {ValueClass::Record, "Time", 1},     {ValueClass::Record, "Status", 4},
      {ValueClass::TimeScale, "TimeHex", 4},   {ValueClass::DateTimeWeek, "Week", 7},
  };
  for (const auto& c : cases) {
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(make(c.cls).object->GetIDsOfNames(utf8ToUtf16(c.member), &id), S_OK) << c.member;
    EXPECT_EQ(id, c.id) << c.member;
  }
}

TEST(ValueObjects, RecordTimeIsOneEmbeddedDateTime) {
  LateBound record = make(ValueClass::Record);
  Variant first = record.get("Time");
  Variant second = record.get("Time");
  ASSERT_EQ(first.type(), VT::DISPATCH);
  // Both reads return the same embedded object rather than a new one each time.
  EXPECT_EQ(first.dispatch().get(), second.dispatch().get());

  LateBound dt = make(ValueClass::DateTime);
  for (auto [name, value] : {std::pair{"Year", 2026}, {"Month", 3}, {"Day", 5}, {"Hour", 8}, {"Minute", 7}, {"Second", 9}})
    ASSERT_EQ(dt.put(name, int16_t(value)), S_OK);
  // Putting a CDateTime copies its six bytes. The record keeps its own embedded object, as the
  // next check shows.
  ASSERT_EQ(record.put("Time", Variant(dt.object)), S_OK);
  LateBound time{record.get("Time").dispatch()};
  EXPECT_EQ(time.object.get(), first.dispatch().get());
  EXPECT_EQ(time.get("Month").i2(), 3);
  EXPECT_EQ(time.get("Second").i2(), 9);

  // Neither a CDateTimeWeek nor an empty reference changes the record; the
  // same values written through a CDateTimeWeek would have changed the month.
  LateBound week = make(ValueClass::DateTimeWeek);
  ASSERT_EQ(week.put("Month", int16_t{11}), S_OK);
  EXPECT_EQ(record.put("Time", Variant(week.object)), S_OK);
  EXPECT_EQ(record.put("Time", Variant::nothing()), S_OK);
  EXPECT_EQ(record.put("Time", Variant()), S_OK);
  EXPECT_EQ(LateBound{record.get("Time").dispatch()}.get("Month").i2(), 3);
  // Text is not converted to a date-time object, so the put is refused with a type mismatch.
  EXPECT_EQ(record.put("Time", "2026-03-05"), DISP_E_TYPEMISMATCH);

  // Changing the embedded object directly does not change the record: the
  // next read copies the record's bytes over it again.
  ASSERT_EQ(time.put("Month", int16_t{12}), S_OK);
  // time() copies the record's bytes into the embedded object on every read, so the month 12 set
  // directly is overwritten with 3.
  EXPECT_EQ(LateBound{record.get("Time").dispatch()}.get("Month").i2(), 3);
}

TEST(ValueObjects, EveryValueObjectCountsWhileItLives) {
  const int64_t before = liveObjectCount();
  {
    LateBound record = make(ValueClass::Record);
    // A CACRecord creates its CDateTime at construction, so one record adds two live objects.
    EXPECT_EQ(liveObjectCount(), before + 2);  // the record and its CDateTime
    Variant time = record.get("Time");
    // Releasing the record leaves the CDateTime alive, because the Variant still holds a reference
    // to it.
    record.object.reset();
    EXPECT_EQ(liveObjectCount(), before + 1);  // a client still holds the CDateTime
  }
  EXPECT_EQ(liveObjectCount(), before);
}
