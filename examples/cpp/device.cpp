// One controller, driven directly with Zentu.AccessControl.Udp: sets and reads
// the clock, adds a card holder and reads it back, reads the stored access
// records and acknowledges them, then removes the card holder again.
//
//   examples/run_example.sh udp build/bin/example_device
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "examples/cpp/example_support.h"
#include "zentu/client.h"

namespace {

using example::check;
using zentu::client::Object;
using zentu::client::Variant;

constexpr int32_t kAddress = 10001;        // the last five digits of the controller's coding
constexpr uint32_t kCard = 3000123456u;    // card numbers are unsigned 32-bit
// File type codes passed as the second argument of the record calls: 1 selects the card holder
// list, 7 the stored access records.
constexpr int16_t kCardHolders = 1, kAccessRecords = 7;  // file types

// "card,door,status,date time," per record -> one vector of four fields each.
std::vector<std::vector<std::string>> splitRecords(const std::string& text) {
  // Fields collect until there are four, and then become one record. A partial group and any text
  // after the last comma are dropped, so "1,2,3,4,5," gives one record and discards "5".
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    fields.push_back(text.substr(start, comma - start));
    // The clear is needed because a moved-from vector is left in an unspecified state.
    if (fields.size() == 4) records.push_back(std::move(fields)), fields.clear();
  }
  return records;
}

void deviceExample() {
  auto [host, port] = example::controller();
  Object dev = zentu::client::create("Zentu.AccessControl.Udp");
  std::printf("connecting to the controller at %s:%d\n", host.c_str(), port);
  // Local port 0: any free port. Failures are results, never exceptions.
  check(dev.call("Connect", {host, port, "127.0.0.1", 0}).toBool(), "Connect failed");
  int version = dev.call("ReadVersion", {kAddress}).toInt();
  check(version >= 0, "the controller does not answer ReadVersion");
  std::printf("controller version %d\n", version);

  Object clock = zentu::client::create("Zentu.DateTimeWeek");
  const std::pair<const char*, int> fields[] = {{"Year", 2026}, {"Month", 3},  {"Day", 5}, {"Hour", 8},
                                                {"Minute", 7},  {"Second", 9}, {"Week", 5}};  // Thursday
  for (auto [name, value] : fields) clock.set(name, value);
  check(dev.call("UpdateTime", {kAddress, clock}).toBool(), "UpdateTime failed");
  Object now = dev.call("ReadTime", {kAddress}).toObject();
  check(bool(now), "ReadTime failed");  // an empty object when the command fails
  // The clock was set with Year 2026, but the check below expects 26 back, so the "20" prefix
  // completes the printed year.
  std::printf("clock set to 20%02d-%02d-%02d %02d:%02d:%02d, weekday %d\n", now.get("Year").toInt(),
              now.get("Month").toInt(), now.get("Day").toInt(), now.get("Hour").toInt(), now.get("Minute").toInt(),
              now.get("Second").toInt(), now.get("Week").toInt());
  check(now.get("Year").toInt() == 26 && now.get("Day").toInt() == 5, "the clock reads back wrong");

  Object holder = zentu::client::create("Zentu.AccessControl.Employee");
  holder.set("CardNo", kCard);
  holder.set("Password", 1234);
  holder.set("TimeScaleNo", 1);
  holder.set("PermissionNo", 2);
  check(dev.call("AddRecord", {kAddress, kCardHolders, holder}).toBool(), "AddRecord failed");
  // This is the total number of card holders, so the loop below scans indexes 0 to count-1 until
  // it finds kCard.
  int count = dev.call("ReadRecordCount", {kAddress, kCardHolders}).toInt();
  check(count > 0, "ReadRecordCount of the card holders failed");
  std::printf("added card %u; the controller holds %d card holder(s)\n", kCard, count);
  bool found = false;
  for (int index = 0; index < count && !found; ++index) {
    Object entry = dev.call("ReadData", {kAddress, kCardHolders, index}).toObject();
    check(bool(entry), "ReadData failed");
    if (entry.get("CardNo").toDouble() != kCard) continue;
    found = true;
    std::printf("read back at index %d: card %.0f, time scale %d, permission %d\n", index,
                entry.get("CardNo").toDouble(), entry.get("TimeScaleNo").toInt(), entry.get("PermissionNo").toInt());
    check(entry.get("PermissionNo").toInt() == 2, "the card holder reads back wrong");
  }
  check(found, "the card is not on the controller");

  Variant add, del;  // by-reference arguments: the method fills them
  check(dev.call("ReadAddDel", {kAddress, kCardHolders, Variant::byRef(add), Variant::byRef(del)}).toBool(),
        "ReadAddDel failed");
  // The counters are unsigned 32-bit, so they are read with ui4.
  std::printf("card holder counters: add %u, delete %u\n", add.ui4(), del.ui4());

  int unread = dev.call("ReadRecordCount", {kAddress, kAccessRecords}).toInt();
  check(unread >= 0, "ReadRecordCount of the records failed");
  std::printf("%d unread access record(s)\n", unread);
  // With 0 unread this still asks for 1 record, and with 45 unread it asks for 20. The check after
  // the read expects min(unread, 20), so 0 unread must yield no records.
  int wanted = std::clamp(unread, 1, 20);  // one reply carries at most 20
  auto records = splitRecords(dev.call("ReadRecord", {kAddress, int16_t(wanted), 0}).toString());
  for (const auto& r : records)
    std::printf("  card %10s door %s status %s at %s\n", r[0].c_str(), r[1].c_str(), r[2].c_str(), r[3].c_str());
  check(int(records.size()) == std::min(unread, 20), "ReadRecord gave the wrong number of records");
  // This acknowledges as many records as were actually parsed, so the next ReadRecordCount reports
  // that many fewer unread.
  check(dev.call("WriteReadCount", {kAddress, kAccessRecords, int(records.size())}).toBool(), "WriteReadCount failed");
  std::printf("acknowledged; %d unread left\n", dev.call("ReadRecordCount", {kAddress, kAccessRecords}).toInt());

  using zentu::automation::SafeArray;
  using zentu::automation::VT;
  // DeleteRecord takes its keys as an array of VARIANT elements, here a single element holding the
  // card number.
  Variant keys(SafeArray::vector(VT::VARIANT, 0, {Variant(kCard)}));
  check(dev.call("DeleteRecord", {kAddress, kCardHolders, keys}).toBool(), "DeleteRecord failed");
  std::printf("deleted card %u; %d card holder(s) left\n", kCard,
              dev.call("ReadRecordCount", {kAddress, kCardHolders}).toInt());
  dev.call("Close");
}

}  // namespace

// The exit status comes from example::run: 0 after OK, 1 after any failure.
int main() { return example::run(deviceExample); }
