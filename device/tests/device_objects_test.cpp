/*
 * Tests drive the UDP and serial device objects through late-bound automation calls against a
 * simulated controller, then check both the controller's state and its log of commands received.
 * The UdpDevice fixture connects its object to the simulator and clears the log, so exchange
 * counts cover only the calls in each test body. Tests without the fixture cover calls before
 * Connect and after Close, bad arguments reported as automation errors, dispatch numbering, the
 * lifetime of embedded value objects, serial port ownership, and Close racing with commands from
 * other threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "device/access_control.h"
#include "device/tests/late_bound.h"
#include "device/tests/simulator_fixture.h"
#include "zentu/hresult.h"
#include "platform/automation/object_count.h"
#include "device/record_requests.h"
#include "protocol/bytes.h"

using namespace zentu::device;
using namespace zentu::device::testing;
using namespace zentu::automation;

namespace {

// The controller address passed to every command in these tests.
constexpr int32_t kAddress = 1;

class UdpDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    device = LateBound{DispatchRef(makeObject<CAccessControlUdp>().get())};
    // A failed Connect stops the test before its body runs, so no test runs against an unconnected
    // object.
    ASSERT_TRUE(connect());
    // The log is cleared after Connect, so exchanges() and lastPayloadCodes() see only the
    // commands sent by the test body.
    sim.model()->clearCommandLog();
  }
  bool connect() {
    // A 0 in the last argument is accepted here; UdpConnectRefusesPortsBeyond16Bits shows that -1
    // is refused.
    return device.call("Connect", {"127.0.0.1", int32_t(sim.udpPort()), "127.0.0.1", int32_t{0}}).boolean();
  }
  // Makes a stand-alone value object, separate from the device's embedded objects.
  LateBound value(ValueClass cls) { return LateBound{DispatchRef(makeValueObject(cls).get())}; }
  size_t exchanges() { return sim.model()->commandLog().size(); }
  // Gathers the code of every logged command since the last clear, in order, and not only the last
  // command's code.
  std::vector<uint8_t> lastPayloadCodes() {
    std::vector<uint8_t> codes;
    const auto log = sim.model()->commandLog();
    for (const auto& c : log) codes.push_back(c.code);
    return codes;
  }

  SimulatedController sim;
  LateBound device;
};

// The lower bound defaults to 0; the DeleteRecord tests use other bounds.
Variant variantArray(std::vector<Variant> elements, int32_t lower = 0) {
  return Variant(SafeArray::vector(VT::VARIANT, lower, std::move(elements)));
}

}  // namespace

TEST_F(UdpDevice, CommandsReachTheController) {
  EXPECT_EQ(device.call("ReadVersion", {kAddress}).i2(), 0x0102);
  EXPECT_TRUE(device.call("OpenDoor", {kAddress, int16_t{2}}).boolean());
  EXPECT_EQ(sim.model()->openedDoors(), std::vector<uint8_t>{2});

  EXPECT_TRUE(device.call("WriteAddDel", {kAddress, int16_t{1}, int32_t{7}, int32_t{-1}}).boolean());
  Variant add(int16_t{99}), del("text");
  // The by-reference arguments start as a short and a text. The checks below show that ReadAddDel
  // replaces their type with VT::UI4 instead of converting into the caller's type.
  EXPECT_TRUE(device.call("ReadAddDel", {kAddress, int16_t{1}, Variant::byRef(add), Variant::byRef(del)}).boolean());
  ASSERT_EQ(add.type(), VT::UI4);
  ASSERT_EQ(del.type(), VT::UI4);
  EXPECT_EQ(add.ui4(), 7u);
  // The -1 written as the delete counter reads back as its low 32 bits.
  EXPECT_EQ(del.ui4(), 4294967295u);

  sim.model()->setState(0x1234);
  sim.model()->pushRecord(12345, "2026-03-05 08:07:09", 1, 0);
  Variant state("old");
  LateBound record{device.call("ReadState", {kAddress, Variant::byRef(state)}).dispatch()};
  ASSERT_TRUE(record.object);
  // The state argument started as a text and comes back as VT::UI2.
  ASSERT_EQ(state.type(), VT::UI2);
  EXPECT_EQ(state.ui2(), 0x1234);

  // The count of 1 matches the single record pushed above.
  EXPECT_EQ(device.call("ReadRecordCount", {kAddress, int16_t{7}}).i4(), 1);
  EXPECT_TRUE(device.call("WriteReadCount", {kAddress, int16_t{7}, int32_t{1}}).boolean());
  // WriteReadCount moved the simulator's read pointer to 1. RestoreAllRecord then returns 1 and
  // moves the pointer back to 0.
  EXPECT_EQ(sim.model()->readPointer(), 1u);
  EXPECT_EQ(device.call("RestoreAllRecord", {kAddress}).i4(), 1);
  EXPECT_EQ(sim.model()->readPointer(), 0u);
  EXPECT_TRUE(device.call("DeleteAllRecord", {kAddress}).boolean());
  EXPECT_EQ(sim.model()->recordCount(), 0u);
  EXPECT_TRUE(device.call("RestartMachine", {kAddress}).boolean());
  EXPECT_TRUE(device.call("ResetMachine", {kAddress}).boolean());
  // The list has one code for each of the eleven commands since SetUp, in call order, from
  // ReadVersion through ResetMachine.
  EXPECT_EQ(lastPayloadCodes(), (std::vector<uint8_t>{'7', '6', 'L', 'K', '4', 'D', 'F', '5', '2', '3', '9'}));
}

TEST_F(UdpDevice, AddRecordSendsTheImageOfTheMatchingClassOnly) {
  LateBound employee = value(ValueClass::Employee);
  // 4294967295 fills all four card bytes, and 258 becomes the bytes 01 02 in the image checked
  // below.
  ASSERT_EQ(employee.put("CardNo", 4294967295.0), S_OK);
  ASSERT_EQ(employee.put("TimeScaleNo", int32_t{258}), S_OK);
  LateBound door = value(ValueClass::Door);

  const struct {
    int16_t fileType;
    Variant record;
  } refused[] = {
      {1, Variant(door.object)}, {2, Variant(employee.object)}, {0, Variant(employee.object)},
      {8, Variant(employee.object)}, {1, Variant::nothing()}, {1, Variant()},
  };
  // Refused cases: a record of the wrong class for the file type, file types 0 and 8, Nothing, and
  // an empty variant. None of them reaches the controller.
  for (const auto& c : refused)
    EXPECT_FALSE(device.call("AddRecord", {kAddress, c.fileType, c.record}).boolean()) << c.fileType;
  EXPECT_EQ(exchanges(), 0u);

  ASSERT_TRUE(device.call("AddRecord", {kAddress, int16_t{1}, Variant(employee.object)}).boolean());
  auto entries = sim.model()->entries(1);
  ASSERT_EQ(entries.size(), 1u);
  // The card is FF FF FF FF in bytes 0..3, and TimeScaleNo 258 is big-endian in bytes 8..9. Every
  // other byte is zero.
  EXPECT_EQ(entries[0], (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x01, 0x02, 0, 0}));

  // The record read back fills the device's own CACEmployee.
  LateBound read{device.call("ReadData", {kAddress, int16_t{1}, int32_t{0}}).dispatch()};
  ASSERT_TRUE(read.object);
  // The read returns the device's own embedded object, not the one passed to AddRecord.
  EXPECT_NE(read.object.get(), employee.object.get());
  EXPECT_EQ(read.get("CardNo").r8(), 4294967295.0);
  EXPECT_EQ(read.get("TimeScaleNo").i4(), 258);
}

TEST_F(UdpDevice, ReadsReturnTheSameEmbeddedObjectOverwrittenByLaterReads) {
  auto putCard = [&](uint32_t card) {
    std::vector<uint8_t> image(12, 0);
    zentu::protocol::putU32(image.data(), card);
    sim.model()->putEntry(1, image);
  };
  putCard(100);
  putCard(200);
  LateBound first{device.call("ReadData", {kAddress, int16_t{1}, int32_t{0}}).dispatch()};
  EXPECT_EQ(first.get("CardNo").r8(), 100.0);
  LateBound second{device.call("ReadData", {kAddress, int16_t{1}, int32_t{1}}).dispatch()};
  // The second read fills the same object, so the first reference now shows the second card.
  EXPECT_EQ(first.object.get(), second.object.get());
  EXPECT_EQ(first.get("CardNo").r8(), 200.0);

  LateBound param1{device.call("ReadParam", {kAddress}).dispatch()};
  LateBound param2{device.call("ReadParam", {kAddress}).dispatch()};
  ASSERT_TRUE(param1.object);
  // ReadParam likewise hands back the same embedded object on every call.
  EXPECT_EQ(param1.object.get(), param2.object.get());

  sim.model()->setClock("2026-03-05 08:07:09");
  LateBound clock{device.call("ReadTime", {kAddress}).dispatch()};
  // The year reads back as its two-digit form.
  EXPECT_EQ(clock.get("Year").i2(), 26);
  EXPECT_EQ(clock.get("Hour").i2(), 8);
  EXPECT_EQ(clock.get("Week").i2(), 5);  // a Thursday
}

TEST_F(UdpDevice, UpdateTimeTakesOnlyADateTimeWeek) {
  LateBound plain = value(ValueClass::DateTime);
  // A plain DateTime object is refused; only a DateTimeWeek is accepted. Neither refused call
  // sends anything.
  EXPECT_FALSE(device.call("UpdateTime", {kAddress, Variant(plain.object)}).boolean());
  EXPECT_FALSE(device.call("UpdateTime", {kAddress, Variant::nothing()}).boolean());
  EXPECT_EQ(exchanges(), 0u);

  LateBound week = value(ValueClass::DateTimeWeek);
  for (auto [name, v] : {std::pair{"Year", 2027}, {"Month", 1}, {"Day", 2}, {"Hour", 3}, {"Minute", 4}, {"Second", 5},
                         {"Week", 7}})
    ASSERT_EQ(week.put(name, int16_t(v)), S_OK);
  ASSERT_TRUE(device.call("UpdateTime", {kAddress, Variant(week.object)}).boolean());
  auto clock = sim.model()->clock();
  // The year put as 2027 is stored as 27.
  EXPECT_EQ(clock.year, 27);
  EXPECT_EQ(clock.month, 1);
  EXPECT_EQ(clock.second, 5);
}

TEST_F(UdpDevice, ReadDataOfTheControllerFileSendsNothing) {
  // File type 3 and the unknown type 9 both give an empty reference without an exchange.
  EXPECT_FALSE(device.call("ReadData", {kAddress, int16_t{3}, int32_t{0}}).dispatch());
  EXPECT_FALSE(device.call("ReadData", {kAddress, int16_t{9}, int32_t{0}}).dispatch());
  EXPECT_EQ(exchanges(), 0u);
}

TEST_F(UdpDevice, ReadRecordListsStoredRecords) {
  sim.model()->pushRecord(12345, "2026-03-05 08:07:09", 1, 0);
  sim.model()->pushRecord(2147483648u, "2026-12-31 23:59:59", 4, 21);
  // A count of 4 with two stored records lists only the two. The second card, 2147483648, prints
  // as -2147483648 because the listing uses a signed 32-bit number. Fields print without zero
  // padding.
  EXPECT_EQ(device.call("ReadRecord", {kAddress, int16_t{4}, int32_t{0}}).utf8(),
            "12345,1,0,2026-3-5 8:7:9,-2147483648,4,21,2026-12-31 23:59:59,");
  // The embedded record holds the card unsigned.
  sim.model()->clearCommandLog();
  // Start 1 with count 1 lists only the second record.
  EXPECT_EQ(device.call("ReadRecord", {kAddress, int16_t{1}, int32_t{1}}).utf8(),
            "-2147483648,4,21,2026-12-31 23:59:59,");
  Variant state;
  LateBound record{device.call("ReadState", {kAddress, Variant::byRef(state)}).dispatch()};
  // The log was cleared before ReadRecord, so front() is its request.
  EXPECT_EQ(sim.model()->commandLog().front().payloadLength, 4u);  // file type, start, count

  // Counts of 0 or less and counts above kReadRecordMaxCount give an empty text with no exchange.
  for (int16_t count : {int16_t{0}, int16_t{-1}, int16_t{21}, int16_t{32767}}) {
    sim.model()->clearCommandLog();
    EXPECT_EQ(device.call("ReadRecord", {kAddress, count, int32_t{0}}).utf8(), "") << count;
    EXPECT_EQ(exchanges(), 0u) << count;
  }
}

TEST_F(UdpDevice, DeleteRecordAcceptsKeyArraysInEveryForm) {
  auto putCard = [&](uint32_t card) {
    std::vector<uint8_t> image(12, 0);
    zentu::protocol::putU32(image.data(), card);
    sim.model()->putEntry(1, image);
  };
  for (uint32_t card : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 4294967295u}) putCard(card);

  // Elements lower..upper are all sent, whatever the lower bound.
  ASSERT_TRUE(device.call("DeleteRecord", {kAddress, int16_t{1},
                                           variantArray({int32_t{1}, "2", 3.0, int16_t{4}}, 5)}).boolean());
  EXPECT_EQ(sim.model()->commandLog().back().payloadLength, 1u + 4 * 4);
  Variant strings(SafeArray::vector(VT::BSTR, 0, {"5"}));
  ASSERT_TRUE(device.call("DeleteRecord", {kAddress, int16_t{1}, strings}).boolean());
  Variant held = variantArray({" 6"});
  // The by-reference array works, and the leading blank in " 6" still deletes card 6.
  ASSERT_TRUE(device.call("DeleteRecord", {kAddress, int16_t{1}, Variant::byRef(held)}).boolean());
  Variant minusOne = variantArray({"-1"});
  // "-1" deletes card 4294967295, its low 32 bits, which leaves only card 7.
  ASSERT_TRUE(device.call("DeleteRecord", {kAddress, int16_t{1}, Variant::byRef(minusOne)}).boolean());
  auto left = sim.model()->entries(1);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(zentu::protocol::getU32(left[0].data()), 7u);
}

TEST_F(UdpDevice, DeleteRecordRefusesWhatItCannotSendWhole) {
  SafeArray square;
  // A 2x2 two-dimensional array, refused whatever its elements hold.
  square.bounds = {{0, 2}, {0, 2}};
  square.elements = std::vector<Variant>(4, Variant(int32_t{1}));
  std::vector<Variant> seventeen(17, Variant(int32_t{1}));
  // 100000 keys on file type 2, far past that file's limit of 61.
  std::vector<Variant> huge(100000, Variant("1"));
  const struct {
    const char* what;
    int16_t fileType;
    Variant keys;
  } cases[] = {
      {"controller file", 3, variantArray({int32_t{1}})},
      {"no file", 0, variantArray({int32_t{1}})},
      {"file 8", 8, variantArray({int32_t{1}})},
      {"plain number", 1, int32_t{1}},
      {"text", 1, "1,2,3"},
      {"empty", 1, Variant()},
      {"empty array", 1, variantArray({})},
      {"two dimensions", 1, Variant(square)},
      {"17 four-byte keys", 1, variantArray(seventeen)},
      {"100000 keys", 2, variantArray(huge)},
      {"null element", 1, variantArray({Variant::null()})},
      {"object element", 1, variantArray({Variant(value(ValueClass::Door).object)})},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(device.call("DeleteRecord", {kAddress, c.fileType, c.keys}).boolean()) << c.what;
  // Every refused case is rejected before any exchange.
  EXPECT_EQ(exchanges(), 0u);

  // The limits themselves are accepted: 16 four-byte, 31 two-byte, 61 one-byte keys.
  const struct {
    int16_t fileType;
    size_t count;
  } limits[] = {{6, 16}, {4, 31}, {2, 61}};
  for (const auto& l : limits) {
    EXPECT_TRUE(device.call("DeleteRecord", {kAddress, l.fileType,
                                             variantArray(std::vector<Variant>(l.count, Variant(int32_t{1})))})
                    .boolean());
    // Payloads at the limits: 1 + 16 * 4 = 65, 1 + 31 * 2 = 63, and 1 + 61 * 1 = 62 bytes.
    EXPECT_EQ(sim.model()->commandLog().back().payloadLength, 1 + l.count * deleteKeyWidth(l.fileType));
  }
}

TEST(DeviceObjects, NothingIsSentBeforeConnectOrAfterClose) {
  SimulatedController sim;
  LateBound device{DispatchRef(makeObject<CAccessControlUdp>().get())};
  // The second round runs after a Connect and a Close, and must behave exactly like the first.
  for (int round = 0; round < 2; ++round) {
    Variant add(int32_t{5}), del("x");
    EXPECT_FALSE(device.call("ReadAddDel", {kAddress, int16_t{1}, Variant::byRef(add), Variant::byRef(del)}).boolean());
    ASSERT_EQ(add.type(), VT::UI4);
    ASSERT_EQ(del.type(), VT::UI4);
    // On failure both out-arguments become VT::UI4 holding zero, whatever they held before.
    EXPECT_EQ(add.ui4() + del.ui4(), 0u);

    // 0x10005 comes back as 5, its low 16 bits, once the type becomes VT::UI2.
    Variant state(int32_t{0x10005});
    EXPECT_FALSE(device.call("ReadState", {kAddress, Variant::byRef(state)}).dispatch());
    ASSERT_EQ(state.type(), VT::UI2);
    EXPECT_EQ(state.ui2(), 5);  // the type changed, the value stayed

    // Failures show as results: -1 for numbers, an empty reference, an empty text, or false.
    EXPECT_EQ(device.call("ReadVersion", {kAddress}).i2(), -1);
    EXPECT_EQ(device.call("ReadRecordCount", {kAddress, int16_t{7}}).i4(), -1);
    EXPECT_EQ(device.call("RestoreAllRecord", {kAddress}).i4(), -1);
    EXPECT_FALSE(device.call("ReadParam", {kAddress}).dispatch());
    EXPECT_FALSE(device.call("ReadTime", {kAddress}).dispatch());
    EXPECT_EQ(device.call("ReadRecord", {kAddress, int16_t{4}, int32_t{0}}).utf8(), "");
    EXPECT_FALSE(device.call("OpenDoor", {kAddress, int16_t{1}}).boolean());
    EXPECT_EQ(sim.model()->commandLog().size(), 0u);

    // Connect, close, and try again: a closed object behaves as a new one.
    ASSERT_TRUE(device.call("Connect", {"127.0.0.1", int32_t(sim.udpPort()), "127.0.0.1", int32_t{0}}).boolean());
    EXPECT_EQ(device.call("ReadVersion", {kAddress}).i2(), 0x0102);
    device.call("Close");
    sim.model()->clearCommandLog();
  }
}

TEST(DeviceObjects, UdpConnectRefusesPortsBeyond16Bits) {
  LateBound device{DispatchRef(makeObject<CAccessControlUdp>().get())};
  // 70000 does not fit in 16 bits, and the second call is refused for the -1 in its last argument.
  EXPECT_FALSE(device.call("Connect", {"127.0.0.1", int32_t{70000}, "127.0.0.1", int32_t{0}}).boolean());
  EXPECT_FALSE(device.call("Connect", {"127.0.0.1", int32_t{4000}, "127.0.0.1", int32_t{-1}}).boolean());
}

TEST(DeviceObjects, BadCallsGiveAutomationErrors) {
  LateBound device{DispatchRef(makeObject<CAccessControlUdp>().get())};
  Variant result;
  const struct {
    const char* member;
    std::vector<Variant> args;
    HRESULT hr;
  } cases[] = {
      {"ReadVersion", {}, DISP_E_BADPARAMCOUNT},
      {"ReadVersion", {kAddress, kAddress}, DISP_E_BADPARAMCOUNT},
      {"ReadVersion", {"address"}, DISP_E_TYPEMISMATCH},
      {"ReadVersion", {5e12}, DISP_E_OVERFLOW},
      {"OpenDoor", {kAddress, int32_t{40000}}, DISP_E_OVERFLOW},
      {"AddRecord", {kAddress, int16_t{1}, int32_t{5}}, DISP_E_TYPEMISMATCH},
      {"UpdateTime", {kAddress, "2026-01-01"}, DISP_E_TYPEMISMATCH},
      {"GetAvailablePorts", {}, DISP_E_UNKNOWNNAME},  // only the serial object lists ports
      {"Connect", {int16_t{0}, int32_t{9600}}, DISP_E_BADPARAMCOUNT},
  };
  // tryCall returns the HRESULT instead of failing. Wrong argument counts, types that do not
  // convert, and values too large for the parameter (5e12 for a long, 40000 for a short) are
  // automation errors, unlike failed commands.
  for (const auto& c : cases) EXPECT_EQ(device.tryCall(c.member, c.args, &result), c.hr) << c.member;
  // ReadRecord is member 22 of the UDP object and member 23 of the serial one.
  DISPID id = 0;
  // The lower-case name still resolves, so name lookup ignores case.
  ASSERT_EQ(device.object->GetIDsOfNames(u"readrecord", &id), S_OK);
  // Connect comes first and is followed by the twenty members from Close to Sleep, which puts
  // ReadRecord at 22. The serial object inserts GetAvailablePorts after Sleep (21), which moves
  // ReadRecord to 23.
  EXPECT_EQ(id, 22);
  LateBound serial{DispatchRef(makeObject<CAccessControlCom>().get())};
  ASSERT_EQ(serial.object->GetIDsOfNames(u"ReadRecord", &id), S_OK);
  EXPECT_EQ(id, 23);
  ASSERT_EQ(serial.object->GetIDsOfNames(u"Sleep", &id), S_OK);
  EXPECT_EQ(id, 21);
}

TEST(DeviceObjects, EmbeddedValueObjectsCountUntilTheLastReferenceGoes) {
  // The count is taken first, so objects alive from other tests do not affect the checks.
  const int64_t before = liveObjectCount();
  SimulatedController sim;
  LateBound device{DispatchRef(makeObject<CAccessControlUdp>().get())};
  // The device, its eight value objects and the CDateTime inside its CACRecord.
  EXPECT_EQ(liveObjectCount(), before + 10);
  ASSERT_TRUE(device.call("Connect", {"127.0.0.1", int32_t(sim.udpPort()), "127.0.0.1", int32_t{0}}).boolean());
  Variant state;
  LateBound record{device.call("ReadState", {kAddress, Variant::byRef(state)}).dispatch()};
  ASSERT_TRUE(record.object);
  const double card = record.get("CardNo").r8();
  device.object.reset();
  EXPECT_EQ(liveObjectCount(), before + 2);  // the record and its CDateTime outlive the device
  // canUnloadNow reports false while the record is still alive.
  EXPECT_FALSE(canUnloadNow());
  // The record still answers with the card it held before the device went away.
  EXPECT_EQ(record.get("CardNo").r8(), card);
  record.object.reset();
  EXPECT_EQ(liveObjectCount(), before);
}

TEST(SerialDevice, ConnectKeepsThePortAndCommandsRun) {
  SimulatedController sim;
  LateBound device{DispatchRef(makeObject<CAccessControlCom>().get())};
  ASSERT_TRUE(device.call("Connect", {SimulatedController::portIndex(), int32_t{9600}}).boolean());
  // A second Connect on the same object succeeds while it already holds the port.
  ASSERT_TRUE(device.call("Connect", {SimulatedController::portIndex(), int32_t{9600}}).boolean());
  // The port stays held by the first object: a second one cannot open it.
  LateBound other{DispatchRef(makeObject<CAccessControlCom>().get())};
  EXPECT_FALSE(other.call("Connect", {SimulatedController::portIndex(), int32_t{9600}}).boolean());

  EXPECT_EQ(device.call("ReadVersion", {kAddress}).i2(), 0x0102);
  sim.model()->pushRecord(12345, "2026-03-05 08:07:09", 1, 0);
  EXPECT_EQ(device.call("ReadRecord", {kAddress, int16_t{4}, int32_t{0}}).utf8(), "12345,1,0,2026-3-5 8:7:9,");
  std::string ports = device.call("GetAvailablePorts").utf8();
  // Each port in the list ends with a comma.
  EXPECT_NE(ports.find("COM" + std::to_string(SimulatedController::kComNumber) + ","), std::string::npos) << ports;

  device.call("Close");
  // After Close, the port is free for another object.
  EXPECT_TRUE(other.call("Connect", {SimulatedController::portIndex(), int32_t{9600}}).boolean());
  sim.model()->clearCommandLog();
  // The closed object returns -1 without sending a command.
  EXPECT_EQ(device.call("ReadVersion", {kAddress}).i2(), -1);
  EXPECT_TRUE(sim.model()->commandLog().empty());
}

// A client that shares one device object between threads: several threads
// close it while another keeps sending commands. Nothing hangs or breaks; each
// command either gets its answer or fails as on a closed object, and the object
// connects and works again afterwards.
TEST(DeviceObjects, CloseFromSeveralThreadsWhileAnotherSendsCommands) {
  // One simulator serves both the UDP and the serial device.
  SimulatedController sim;
  struct Device {
    const char* what;
    LateBound object;
    std::vector<Variant> connect;
  } devices[] = {
      {"udp", LateBound{DispatchRef(makeObject<CAccessControlUdp>().get())},
       {"127.0.0.1", int32_t(sim.udpPort()), "127.0.0.1", int32_t{0}}},
      {"serial", LateBound{DispatchRef(makeObject<CAccessControlCom>().get())},
       {SimulatedController::portIndex(), int32_t{9600}}},
  };
  for (Device& d : devices) {
    SCOPED_TRACE(d.what);
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(d.object.call("Connect", d.connect).boolean());
      // The sender's five ReadVersion calls race with four Close calls, so each returns either the
      // version or -1.
      std::thread sender([&] {
        for (int i = 0; i < 5; ++i) {
          int16_t version = d.object.call("ReadVersion", {kAddress}).i2();
          EXPECT_TRUE(version == 0x0102 || version == -1) << version;
        }
      });
      std::vector<std::thread> closers;
      for (int i = 0; i < 4; ++i) closers.emplace_back([&] { d.object.call("Close"); });
      // Both the closers and the sender are joined before the check, so the object is closed by
      // then.
      for (std::thread& t : closers) t.join();
      sender.join();
      EXPECT_EQ(d.object.call("ReadVersion", {kAddress}).i2(), -1) << "closed";
    }
    // After three rounds of racing closes, the object still connects and answers.
    ASSERT_TRUE(d.object.call("Connect", d.connect).boolean());
    EXPECT_EQ(d.object.call("ReadVersion", {kAddress}).i2(), 0x0102);
    d.object.call("Close");
  }
}
