/*
 * Tests the automation classes over the sync engine. Both classes expose the same 13 members with
 * DISPIDs 1..13 in a fixed order, and puts on read-only properties are rejected. Each class
 * reports its jobs in its own process-wide block, shared by all objects of that class, and a
 * refused start shows up through JobStarted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "zentu/hresult.h"
#include "sync/access_control_db_classes.h"
#include "sync/tests/sync_fixture.h"

namespace zentu::sync::test {
namespace {

using namespace automation;

template <class T>
struct Object {
  ComPtr<T> object = makeObject<T>();
  HRESULT invoke(const char* member, uint16_t flags, std::vector<Variant> args, Variant* result = nullptr) {
    // The member name is turned into its DISPID through the member table before Invoke is called.
    return object->Invoke(object->memberTable().idOf(std::string_view(member)), flags, args, result);
  }
  Variant get(const char* member) {
    Variant r;
    EXPECT_EQ(invoke(member, DISPATCH_PROPERTYGET, {}, &r), S_OK) << member;
    return r;
  }
};

void waitUntilIdle(JobBlock& block) {
  while (block.progress.running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(SyncClasses, MembersInDispatchOrder) {
  const char* names[] = {"ConnectionString", "CurrentState", "CurrentTotal", "CurrentData", "CurrentMachine",
                         "ReadRecord", "UpdateFile", "RedownFile", "UpdateAll", "RedownAll", "Close", "Sleep",
                         "JobStarted"};
  Object<CAccessControlComDb> com;
  Object<CAccessControlUdpDb> udp;
  // The two classes must map every name to the same DISPID.
  for (DISPID id = 1; id <= 13; ++id) {
    EXPECT_EQ(com.object->memberTable().idOf(std::string_view(names[id - 1])), id);
    EXPECT_EQ(udp.object->memberTable().idOf(std::string_view(names[id - 1])), id);
  }
  EXPECT_EQ(com.object->memberTable().size(), 13u);
  for (const char* readOnly : {"CurrentState", "CurrentTotal", "CurrentData", "CurrentMachine", "JobStarted"})
    EXPECT_EQ(com.invoke(readOnly, DISPATCH_PROPERTYPUT, {Variant(int32_t(1))}), E_PROPERTY_READONLY) << readOnly;
}

// Through the automation members: each class has one job block for all its
// objects, and the serial and the UDP class do not share theirs.
TEST(SyncClasses, JobsThroughTheMembersReportInTheClassBlock) {
  TempDatabase db;
  // The only controller row is a serial one (protocol 3) with coding 101.
  db.exec("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol) values(101,1,3)");
  Object<CAccessControlComDb> com;
  Object<CAccessControlComDb> otherCom;
  Object<CAccessControlUdpDb> udp;
  ASSERT_EQ(com.invoke("ConnectionString", DISPATCH_PROPERTYPUT, {Variant(db.connectionString())}), S_OK);
  EXPECT_EQ(com.get("ConnectionString").utf8(), db.connectionString());
  ASSERT_EQ(udp.invoke("ConnectionString", DISPATCH_PROPERTYPUT, {Variant(db.connectionString())}), S_OK);

  // Read beforehand, to show that a serial job leaves the UDP block alone.
  const int16_t udpBefore = udp.get("CurrentState").i2();
  // Coding 999 has no row, so selection fails and UpdateAll ends with -31. otherCom reads that
  // state and coding 999 because the serial block is shared.
  ASSERT_EQ(com.invoke("UpdateAll", DISPATCH_METHOD, {Variant(int32_t(999))}), S_OK);
  waitUntilIdle(serialJobBlock());
  EXPECT_EQ(otherCom.get("CurrentState").i2(), -31);
  EXPECT_EQ(otherCom.get("CurrentMachine").i4(), 999);
  EXPECT_EQ(com.get("CurrentTotal").r8(), 1.0);
  EXPECT_EQ(udp.get("CurrentState").i2(), udpBefore);

  // A serial controller through the UDP class is not selected.
  ASSERT_EQ(udp.invoke("UpdateFile", DISPATCH_METHOD, {Variant(int32_t(101)), Variant(int16_t(3))}), S_OK);
  waitUntilIdle(udpJobBlock());
  // The UDP class wants protocol 2, so the serial row is not selected and job 3 ends with -3.
  EXPECT_EQ(udp.get("CurrentState").i2(), -3);
  EXPECT_TRUE(udp.get("JobStarted").boolean());
  // A start that is refused says so on the object that asked.
  ASSERT_EQ(otherCom.invoke("UpdateAll", DISPATCH_METHOD, {Variant(int32_t(999))}), S_OK);
  // otherCom never set a connection string, so its start is refused, yet Invoke still returns
  // S_OK.
  EXPECT_FALSE(otherCom.get("JobStarted").boolean()) << "no connection string";
  EXPECT_EQ(udp.invoke("Sleep", DISPATCH_METHOD, {Variant(int32_t(1))}), S_OK);
  EXPECT_EQ(udp.invoke("Close", DISPATCH_METHOD, {}), S_OK);
}

}  // namespace
}  // namespace zentu::sync::test
