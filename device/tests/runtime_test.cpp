// The device and value classes as a client meets them: created by ProgID
// through the runtime from libzentu.so, driven late-bound, against the
// simulated controller on 127.0.0.1 and on a pseudo-terminal.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "device/tests/simulator_fixture.h"
#include "zentu/hresult.h"
#include "zentu/client.h"
#include "platform/runtime/runtime.h"

using namespace zentu;
using automation::HRESULT;
using automation::SafeArray;
using automation::Variant;
using automation::VT;
using client::Object;

namespace {

// The controller address given as the first argument of every device call below.
constexpr int32_t kAddress = 1;

// Registers libzentu.so (ZENTU_SERVER_LIBRARY, its path in this build) in a
// registry file of this test's own, once, and keeps a handle to ask the
// library's unload check directly.
struct ServerLibrary {
  ServerLibrary() {
    // The process id makes the registry file unique to this run. The environment variable is set
    // before the library is opened and registered.
    registry = std::filesystem::temp_directory_path() / ("zentu-device-registry-" + std::to_string(::getpid()));
    ::setenv("ZENTU_REGISTRY", registry.c_str(), 1);
    // RTLD_NOW resolves every symbol at load, so a missing dependency shows up here with dlerror's
    // text.
    handle = ::dlopen(ZENTU_SERVER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      error = ::dlerror();
      return;
    }
    auto registerServer = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, "DllRegisterServer"));
    canUnloadNow = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, "DllCanUnloadNow"));
    // Both entry points must exist. Registration runs only when both are found, and any failure
    // leaves a non-empty error.
    if (!registerServer || !canUnloadNow) error = "entry points missing";
    else if (registerServer() != automation::S_OK) error = "registration failed";
  }
  ~ServerLibrary() {
    if (handle) ::dlclose(handle);
    // Removes both the registry and its lock file, so each run starts from no registration.
    std::filesystem::remove(registry);
    std::filesystem::remove(registry.string() + ".lock");  // the registry's lock file
  }
  std::filesystem::path registry;
  void* handle = nullptr;
  HRESULT (*canUnloadNow)() = nullptr;
  std::string error;
};

// The function-local static registers the library once, on first use, shares it across every test,
// and tears it down at exit.
const ServerLibrary& server() {
  static ServerLibrary library;
  return library;
}

class DeviceRuntime : public ::testing::Test {
 protected:
  // Each test stops at once if the library failed to load or register, and reports the library
  // path.
  void SetUp() override { ASSERT_EQ(server().error, "") << ZENTU_SERVER_LIBRARY; }
  static HRESULT canUnloadNow() { return server().canUnloadNow(); }
};

// Connects to the simulator's UDP port. EXPECT is used rather than ASSERT because gtest's ASSERT
// cannot return from a function that returns a value.
Object connectedUdp(const device::testing::SimulatedController& sim) {
  Object device = client::create("Zentu.AccessControl.Udp");
  EXPECT_TRUE(device.call("Connect", {"127.0.0.1", int32_t(sim.udpPort()), "127.0.0.1", int32_t{0}}).toBool());
  return device;
}

}  // namespace

// For each class, a real member name must resolve and an unknown one must give DISP_E_UNKNOWNNAME.
TEST_F(DeviceRuntime, EveryDeviceProgIdCreatesAnObjectThatAnswersByName) {
  const struct {
    const char* progId;
    const char* member;
  } classes[] = {
      {"Zentu.AccessControl.Com", "GetAvailablePorts"}, {"Zentu.AccessControl.Udp", "ReadRecord"},
      {"Zentu.AccessControl.Controller", "ServerIP"},   {"Zentu.AccessControl.Door", "Series"},
      {"Zentu.AccessControl.Employee", "CardNo"},       {"Zentu.AccessControl.Holiday", "Date"},
      {"Zentu.AccessControl.Permissions", "No"},        {"Zentu.AccessControl.Record", "Time"},
      {"Zentu.AccessControl.TimeScale", "TimeHex"},     {"Zentu.DateTime", "Second"},
      {"Zentu.DateTimeWeek", "Week"},
  };
  for (const auto& c : classes) {
    Object o = client::create(c.progId);
    ASSERT_TRUE(o) << c.progId;
    automation::DISPID id = 0;
    EXPECT_EQ(o.dispatch()->GetIDsOfNames(automation::utf8ToUtf16(c.member), &id), automation::S_OK) << c.progId;
    EXPECT_EQ(o.dispatch()->GetIDsOfNames(u"NoSuchMember", &id), automation::DISP_E_UNKNOWNNAME) << c.progId;
  }
}

TEST_F(DeviceRuntime, UnloadingWaitsForEveryObjectEmbeddedOnesIncluded) {
  device::testing::SimulatedController sim;
  // Starts from no unused libraries, so the first check sees zero live objects.
  runtime::freeUnusedLibraries();
  EXPECT_EQ(canUnloadNow(), automation::S_OK);
  {
    Object device = connectedUdp(sim);
    EXPECT_EQ(canUnloadNow(), automation::S_FALSE);
    // ReadTime returns a separate object built by the library, which keeps the library loaded even
    // after the device is released.
    Object clock = device.call("ReadTime", {kAddress}).toObject();
    ASSERT_TRUE(clock);
    device = Object();  // the device goes; the embedded CDateTimeWeek stays with the client
    runtime::freeUnusedLibraries();
    EXPECT_EQ(canUnloadNow(), automation::S_FALSE);
    // freeUnusedLibraries must leave the library loaded while the clock object lives, or the call
    // on the next line would run into unloaded code.
    EXPECT_EQ(runtime::loadedLibraryCount(), 1u);
    EXPECT_GE(clock.get("Week").toInt(), 1);  // still a working object
  }
  // Both objects are released at the closing brace, so unloading is allowed again and the next
  // call actually unloads.
  EXPECT_EQ(canUnloadNow(), automation::S_OK);
  runtime::freeUnusedLibraries();
  EXPECT_EQ(runtime::loadedLibraryCount(), 0u);
}

TEST_F(DeviceRuntime, UdpDayOfWorkEndToEnd) {
  device::testing::SimulatedController sim;
  Object device = connectedUdp(sim);

  Object holder = client::create("Zentu.AccessControl.Employee");
  holder.set("CardNo", 12345.0);
  holder.set("PermissionNo", int32_t{4097});
  ASSERT_TRUE(device.call("AddRecord", {kAddress, int16_t{1}, holder}).toBool());
  Object door = client::create("Zentu.AccessControl.Door");
  // File 1 takes Employee objects, so adding a Door there returns false.
  EXPECT_FALSE(device.call("AddRecord", {kAddress, int16_t{1}, door}).toBool());  // class must match the file

  Object read = device.call("ReadData", {kAddress, int16_t{1}, int32_t{0}}).toObject();
  ASSERT_TRUE(read);
  EXPECT_EQ(read.get("CardNo").toDouble(), 12345.0);
  EXPECT_EQ(read.get("PermissionNo").toInt(), 4097);

  // DeleteRecord takes its keys as a zero-based SafeArray of VARIANTs. After the call, file 1 in
  // the simulator holds nothing.
  Variant keys(SafeArray::vector(VT::VARIANT, 0, {Variant(12345.0)}));
  ASSERT_TRUE(device.call("DeleteRecord", {kAddress, int16_t{1}, keys}).toBool());
  EXPECT_TRUE(sim.model()->entries(1).empty());

  sim.model()->pushRecord(12345, "2026-03-05 08:07:09", 1, 0);
  sim.model()->pushRecord(4000000000u, "2026-03-05 17:30:00", 2, 1);
  EXPECT_EQ(device.call("ReadRecord", {kAddress, int16_t{4}, int32_t{0}}).toString(),
            "12345,1,0,2026-3-5 8:7:9,-294967296,2,1,2026-3-5 17:30:0,");
  Variant state;
  // The state is returned through a by-reference argument, and it arrives as an unsigned 16-bit
  // value.
  Object record = device.call("ReadState", {kAddress, Variant::byRef(state)}).toObject();
  ASSERT_TRUE(record);
  EXPECT_EQ(state.type(), VT::UI2);

  // Methods are not properties: writing one is refused and nothing is sent.
  sim.model()->clearCommandLog();
  EXPECT_EQ(device.invoke("ReadVersion", automation::DISPATCH_PROPERTYPUT, {Variant(int32_t{1})}, nullptr),
            automation::DISP_E_MEMBERNOTFOUND);
  // ReadRecord needs three arguments, so giving only the address fails the count check before
  // anything is sent.
  EXPECT_EQ(device.invoke("ReadRecord", automation::DISPATCH_METHOD, {Variant(kAddress)}, nullptr),
            automation::DISP_E_BADPARAMCOUNT);
  EXPECT_TRUE(sim.model()->commandLog().empty());
}

TEST_F(DeviceRuntime, SerialObjectOverAPseudoTerminal) {
  device::testing::SimulatedController sim;
  Object device = client::create("Zentu.AccessControl.Com");
  // The port index is kComNumber - 1, and 9600 is the baud rate.
  ASSERT_TRUE(device.call("Connect", {device::testing::SimulatedController::portIndex(), int32_t{9600}}).toBool());
  sim.model()->setClock("2026-03-05 08:07:09");
  Object clock = device.call("ReadTime", {kAddress}).toObject();
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock.get("Day").toInt(), 5);
  // 2026-03-05 is a Thursday, and Week counts Sunday as 1, so Thursday is 5.
  EXPECT_EQ(clock.get("Week").toInt(), 5);

  Object week = client::create("Zentu.DateTimeWeek");
  week.set("Year", int16_t{2027});
  ASSERT_TRUE(device.call("UpdateTime", {kAddress, week}).toBool());
  // The simulator keeps only the two-digit year, so writing 2027 is seen as 27.
  EXPECT_EQ(sim.model()->clock().year, 27);
  device.call("Close");
}
