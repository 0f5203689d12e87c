// A serial controller kept in step with the management database by
// Zentu.AccessControl.ComDb, and its access records collected into it: on a
// sample database, RedownAll for controller 10002 (COM1), then a new card
// holder sent with UpdateFile, then ReadRecord. Each job runs in the
// background; the example polls CurrentState until 1000.
//
//   examples/run_example.sh serial build/bin/example_sync
#include <cstdio>
#include <string>
#include <utility>

#include "db/oledb2.h"
#include "examples/cpp/example_support.h"
#include "platform/common/strprintf.h"
#include "zentu/client.h"

namespace {

using example::check;
using zentu::strprintf;
using zentu::client::Object;

constexpr int32_t kCoding = 10002;            // the controller's coding in MJ_HARDWARE_MJKZQCS
constexpr int32_t kAddress = kCoding % 100000;  // its frame address: the last five digits

void runJob(Object& engine, const std::string& what, const std::function<void()>& start) {
  start();
  int state = example::waitFor(what, [&] { return engine.get("CurrentState").toInt(); },
                               [](int s) { return s == 1000 || s < 0; });
  std::printf("%s: state %d, controller %d\n", what.c_str(), state, engine.get("CurrentMachine").toInt());
  check(state == 1000, what + " ended with state " + std::to_string(state));
}

// Card holders and unread records on the controller, through the serial device object.
std::pair<int, int> controllerCounts() {
  Object dev = zentu::client::create("Zentu.AccessControl.Com");
  check(dev.call("Connect", {int16_t(0), 9600}).toBool(), "COM1 does not open");  // port index 0 is COM1
  int holders = dev.call("ReadRecordCount", {kAddress, int16_t(1)}).toInt();
  int records = dev.call("ReadRecordCount", {kAddress, int16_t(7)}).toInt();
  dev.call("Close");  // the port is exclusive: close it before the next job
  check(holders >= 0 && records >= 0, "the controller does not answer ReadRecordCount");
  return {holders, records};
}

void syncExample() {
  auto sample = example::sampleDatabase("sync.db", 30, false);
  oledb2::CADODatabase db;
  db.Open(sample.connectionString);
  Object engine = zentu::client::create("Zentu.AccessControl.ComDb");
  engine.set("ConnectionString", sample.connectionString);

  runJob(engine, "RedownAll", [&] { engine.call("RedownAll", {kCoding}); });
  long machine = example::scalar(db, strprintf("select mjkzqbh from MJ_HARDWARE_MJKZQCS where coding=%d", kCoding));
  auto [holders, unread] = controllerCounts();
  std::printf("the controller holds %d card holders and %d unread records\n", holders, unread);

  // A new employee with a card, given to the controller's card list with the next add index.
  long id = example::scalar(db, "select max(id)+1 from SYS_EMPLOYEE");
  long top = example::scalar(db, strprintf("select max(addindex) from MJ_USER_MACHINE where machineId=%ld", machine));
  std::string card = std::to_string(6000000 + id);
  db.Execute(strprintf("insert into SYS_EMPLOYEE(id,bh,xm,kh,pass,sjdbh,bm,bmid) "
                       "values(%ld,'E%05ld','王小明','%s','0',1,'行政部',1)",
                       id, id, card.c_str()));
  db.Execute(strprintf("insert into MJ_USER_MACHINE(cardNo,groupNo,addindex,machineId) values('%s',1,%ld,%ld)",
                       card.c_str(), top + 1, machine));
  std::printf("added employee %ld with card %s to the database\n", id, card.c_str());
  runJob(engine, "UpdateFile 1", [&] { engine.call("UpdateFile", {kCoding, int16_t(1)}); });
  int after = controllerCounts().first;
  std::printf("the controller now holds %d card holders\n", after);
  check(after == holders + 1, "the new card holder did not arrive");

  runJob(engine, "ReadRecord", [&] { engine.call("ReadRecord", {kCoding, 1000}); });
  long swipes = example::scalar(db, strprintf("select count(*) from MJ_RECORD_SKSJ where coding=%d", kCoding));
  long punches = example::scalar(db, strprintf("select count(*) from KAOQ_SKSJ where coding=%d", kCoding));
  std::printf("collected %ld swipes into MJ_RECORD_SKSJ, %ld of them attendance punches\n", swipes, punches);
  check(swipes == unread, "not every record was collected");
  check(controllerCounts().second == 0, "records are still unread on the controller");
}

}  // namespace

int main() { return example::run(syncExample); }
