// Zentu.Attendance through its dispatch interface.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "attendance/attendance_object.h"
#include "attendance/run_state.h"
#include "db/oledb2.h"
#include "db/testing/temp_database.h"
#include "zentu/hresult.h"

namespace zentu::attendance {
namespace {

using automation::DISPID;
using automation::HRESULT;
using automation::SafeArray;
using automation::Variant;
using automation::VT;

// Wraps the elements as a one-dimensional SafeArray of the given element type inside a Variant,
// the form a dispatch client passes for an array.
Variant array(VT elementType, std::vector<Variant> elements) {
  return Variant(SafeArray::vector(elementType, 0, std::move(elements)));
}

// Elements are "t0", "t1" and so on, so a test can tell each position by its value: element 3 is
// "t3" and element 7 is "t7".
std::vector<Variant> texts(size_t count) {
  std::vector<Variant> v;
  for (size_t i = 0; i < count; ++i) v.emplace_back("t" + std::to_string(i));
  return v;
}

// The language strings live outside the object, read back through languageStringsFor and cleared
// by clearLanguageStrings, so each test clears them before and after; otherwise a LangStrings put
// in one test would change what the next one reads.
struct ObjectTest : ::testing::Test {
  void SetUp() override { clearLanguageStrings(); }
  void TearDown() override { clearLanguageStrings(); }

  automation::ComPtr<CAttendance> object = automation::makeObject<CAttendance>();

  // Looks up the member's DISPID by name in the object's member table and calls Invoke with it, as
  // a late-bound client would; result is only needed for property gets.
  HRESULT invoke(const char* member, uint16_t flags, std::vector<Variant> args, Variant* result = nullptr) {
    const DISPID id = object->memberTable().idOf(std::string_view(member));
    return object->Invoke(id, flags, args, result);
  }
};

TEST_F(ObjectTest, MembersInDispatchOrder) {
  const char* names[] = {"ConnectionString", "LangStrings", "State", "NormalTreatment", "ReverseTreatment"};
  // The loop's init-statement starts id at 1 and steps it once per name, so each name must have
  // the DISPID of its position in the list, 1 to 5.
  for (DISPID id = 1; const char* name : names) EXPECT_EQ(object->memberTable().idOf(std::string_view(name)), id++);
}

TEST_F(ObjectTest, LangStringsIsWriteOnlyAndStateReadOnly) {
  Variant result;
  EXPECT_EQ(invoke("LangStrings", automation::DISPATCH_PROPERTYGET, {}, &result), automation::E_PROPERTY_WRITEONLY);
  EXPECT_EQ(invoke("State", automation::DISPATCH_PROPERTYPUT, {Variant(int16_t(5))}),
            automation::E_PROPERTY_READONLY);
  ASSERT_EQ(invoke("State", automation::DISPATCH_PROPERTYGET, {}, &result), automation::S_OK);
  // A State get returns the shared run state as a 16-bit integer, read through i2.
  EXPECT_EQ(result.i2(), runState().load());
}

// The forms a LangStrings put takes. Exactly eight elements in one dimension, as VARIANT or as
// strings, and a VARIANT array behind one or two references. Any other form keeps the defaults.
TEST_F(ObjectTest, LangStringsAcceptedForms) {
  Variant variantArray = array(VT::VARIANT, texts(8));
  Variant stringArray = array(VT::BSTR, texts(8));
  Variant byRef = Variant::byRef(variantArray);
  Variant byRefToByRef = Variant::byRef(byRef);
  Variant stringsByRef = Variant::byRef(stringArray);
  std::vector<Variant> mixed = texts(8);
  mixed[3] = Variant(int32_t(42));
  mixed[5] = Variant(1.5);
  std::vector<Variant> withNull = texts(8);
  withNull[2] = Variant::null();
  SafeArray twoDimensions = SafeArray::vector(VT::VARIANT, 0, texts(8));
  // The same eight elements given bounds of 4 by 2, so the count still comes to eight and only the
  // second dimension can cause the rejection.
  twoDimensions.bounds = {{0, 4}, {0, 2}};

  struct Case {
    const char* name;
    Variant value;
    bool accepted;
    const char* third;  // element 3 when accepted
  } cases[] = {
      {"array of VARIANT", variantArray, true, "t3"},
      {"array of strings", stringArray, true, "t3"},
      {"array of VARIANT by reference", byRef, true, "t3"},
      {"through two references", byRefToByRef, true, "t3"},
      {"numbers are converted to text", array(VT::VARIANT, mixed), true, "42"},
      {"array of strings by reference", stringsByRef, false, nullptr},
      {"seven elements", array(VT::VARIANT, texts(7)), false, nullptr},
      {"nine elements", array(VT::VARIANT, texts(9)), false, nullptr},
      {"two dimensions", Variant(twoDimensions), false, nullptr},
      {"a single string", Variant("t"), false, nullptr},
      {"an element that is no text", array(VT::VARIANT, withNull), false, nullptr},
  };
  // Each case starts from cleared strings, so a rejected put shows as the defaults and not as the
  // last accepted case's texts.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLanguageStrings();
    // A put returns S_OK whether or not the value was taken; a rejection shows only in the strings
    // that follow.
    EXPECT_EQ(invoke("LangStrings", automation::DISPATCH_PROPERTYPUT, {c.value}), automation::S_OK);
    const LanguageStrings now = languageStringsFor(RunKind::Shift);
    if (c.accepted) {
      EXPECT_EQ(now[3], c.third);
      // Element 7 is checked too, so a put that stopped short of all eight elements is caught.
      EXPECT_EQ(now[7], "t7");
    } else {
      EXPECT_EQ(now, defaultLanguageStrings(RunKind::Shift));
    }
  }
  // The double 1.5 at position 5 becomes "1.5", checked through languageStringsFromVariant, which
  // gives an optional that holds the converted texts.
  EXPECT_EQ(languageStringsFromVariant(array(VT::VARIANT, mixed)).value()[5], "1.5");
}

// With no connection string set, both methods still return S_OK. Because the state is set to kDone
// first and is kDone afterwards, neither call started a run.
TEST_F(ObjectTest, ALaunchWithoutConnectionStringDoesNothing) {
  runState().store(state::kDone);
  EXPECT_EQ(invoke("NormalTreatment", automation::DISPATCH_METHOD,
                   {Variant(""), Variant(""), Variant(int32_t(0)), Variant("2024-06-01"), Variant("2024-06-01"),
                    Variant(int16_t(0))}),
            automation::S_OK);
  EXPECT_EQ(invoke("ReverseTreatment", automation::DISPATCH_METHOD,
                   {Variant(""), Variant(""), Variant(int32_t(0)), Variant("2024-06-01"), Variant("2024-06-01")}),
            automation::S_OK);
  EXPECT_EQ(runState().load(), state::kDone);
}

// A client may share the object between threads: connection string writes
// while other threads start runs neither race nor hang, and every run that
// started ends.
TEST_F(ObjectTest, SharedBetweenThreadsWhileRunsStart) {
  // A fresh database holding the schema; the settings row is written through a connection of its
  // own, which closes at the end of the block.
  db::testing::TempDatabase database("attendance-object");
  {
    // Settings, so that a run that starts can finish.
    oledb2::CADODatabase db;
    db.Open(database.connectionString());
    db.Execute("insert into kaoq_zcb(ltime,ltime1,ktime1,etime,etime1,ktime2,atime,num,mbegintime,mendtime,"
               "abegintime,aendtime,begintime,endtime) values(5,30,0.5,5,30,0.5,30,2,'08:00','12:00','13:00',"
               "'17:00','08:00','17:00')");
  }
  const std::string good = database.connectionString();
  runState().store(state::kDone);
  // Two writers each put the connection string 200 times, alternating between empty (even i) and
  // the good one (odd i). Two starters each call NormalTreatment 50 times and read the string
  // back.
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        invoke("ConnectionString", automation::DISPATCH_PROPERTYPUT, {Variant(i % 2 ? good : std::string())});
    });
  for (int s = 0; s < 2; ++s)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        invoke("NormalTreatment", automation::DISPATCH_METHOD,
               {Variant(""), Variant(""), Variant(int32_t(0)), Variant("2024-06-03"), Variant("2024-06-03"),
                Variant(int16_t(0))});
        Variant text;
        invoke("ConnectionString", automation::DISPATCH_PROPERTYGET, {}, &text);
        // A read must see one whole written value, empty or the good string, never a mixture of
        // both.
        EXPECT_TRUE(text.utf8().empty() || text.utf8() == good);
      }
    });
  for (std::thread& t : threads) t.join();
  // Waits at most 6000 times 5 ms, 30 seconds, for any run still going to end.
  for (int i = 0; i < 6000 && state::isRunning(runState().load()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // One more run, in case the writers' empty texts turned every start away.
  invoke("ConnectionString", automation::DISPATCH_PROPERTYPUT, {Variant(good)});
  invoke("NormalTreatment", automation::DISPATCH_METHOD,
         {Variant(""), Variant(""), Variant(int32_t(0)), Variant("2024-06-03"), Variant("2024-06-03"),
          Variant(int16_t(0))});
  for (int i = 0; i < 6000 && state::isRunning(runState().load()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // kDone after the last wait shows that the final run finished instead of hanging.
  EXPECT_EQ(runState().load(), state::kDone);
}

}  // namespace
}  // namespace zentu::attendance
