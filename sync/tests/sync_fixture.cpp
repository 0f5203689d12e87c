/*
 * Test scaffolding for the sync engine: TempDatabase wraps a scratch database reached through the
 * ADO-style classes, ScriptedLink sits between a job and the simulated controller and decides for
 * each exchange whether the request or the reply is lost, and SyncTest ties them together. A test
 * sets refuse, beforeEach, faults or linkOpens first, then run drives one job to its end on the
 * calling thread through runJob with links from loopbackLinks. Afterwards the test reads the
 * model's command log through commands and commandsOf.
 */
#include "sync/tests/sync_fixture.h"

#include "db/testing/query_rows.h"
#include "platform/common/strprintf.h"

namespace zentu::sync::test {

TempDatabase::TempDatabase() : files_("sync"), connectionString_(files_.connectionString()) {
  database_.Open(connectionString_);
}

TempDatabase::~TempDatabase() { database_.Close(); }

void TempDatabase::exec(const std::string& sql) { database_.Execute(sql); }

// Returns 0 when the query yields no row, so a missing row and a stored 0 read alike.
long TempDatabase::number(const std::string& sql) {
  oledb2::CADORecordset rs(&database_);
  rs.Open(sql);
  long value = 0;
  if (!rs.IsEOF()) rs.FieldValue(0, value);
  return value;
}

std::string TempDatabase::text(const std::string& sql) {
  oledb2::CADORecordset rs(&database_);
  rs.Open(sql);
  std::string value;
  if (!rs.IsEOF()) rs.FieldValue(0, value);
  return value;
}

std::vector<std::string> TempDatabase::rows(const std::string& sql) { return db::testing::queryRows(database_, sql); }

bool ScriptedLink::exchange(const std::vector<uint8_t>& request, const protocol::CommandTiming& timing,
                            std::vector<uint8_t>& reply) {
  if (beforeEach_) beforeEach_();
  // The command code is the request's third byte, and a frame of two bytes or fewer counts under
  // code 0. The counter rises before the hook is asked, so nth counts lost frames too: lose('8',
  // 2) hits the third clear whatever happened to the first two.
  const uint8_t code = request.size() > 2 ? request[2] : 0;
  const size_t nth = seen_[code]++;
  const Fate fate = refuse_ ? refuse_(code, nth) : Fate::Deliver;
  // LoseRequest returns before the model sees the frame, while LoseReply lets the model act and
  // still reports failure.
  if (fate == Fate::LoseRequest) return false;
  bool answered = LoopbackLink::exchange(request, timing, reply);
  return answered && fate == Fate::Deliver;
}

SyncTest::SyncTest() {
  block.connectionString = db.connectionString();
  addController(kCoding, kMachine);
  model.setAddress(controllerAddress(kCoding));
}

void SyncTest::addController(int32_t coding, long machine, int protocol, long addd) {
  db.exec(strprintf("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol,client_ip,server_ip,port,comport,"
                    "combaud,addd) values(%d,%ld,%d,'127.0.0.1','127.0.0.1',4000,0,9600,%ld)",
                    coding, machine, protocol, addd));
}

LinkFactory SyncTest::loopbackLinks() {
  // Each opened link copies the current refuse and beforeEach, so a hook changed after a link is
  // opened does not reach that link.
  return [this](const ControllerEndpoint&) -> std::unique_ptr<protocol::ControllerLink> {
    if (!linkOpens) return nullptr;
    return std::make_unique<ScriptedLink>(model, refuse, beforeEach, faults);
  };
}

int16_t SyncTest::run(uint8_t jobCode, int32_t coding, int32_t limit, EngineKind kind) {
  block.jobCode = jobCode;
  block.coding = coding;
  block.limit = limit;
  // Marked as running, as a job start would be; the checks below expect runJob to clear the flag
  // and to count exactly one controller, with total and done both 1.
  block.progress.running = true;
  EngineOptions options;
  options.kind = kind;
  options.links = loopbackLinks();
  runJob(block, options, stop);
  EXPECT_FALSE(block.progress.running);
  EXPECT_EQ(block.progress.total, 1u);
  EXPECT_EQ(block.progress.done, 1u);
  return block.progress.state;
}

std::vector<std::string> SyncTest::commands() const {
  std::vector<std::string> out;
  // For example, code 'G' with a 49-byte payload becomes "G49".
  for (const auto& c : model.commandLog()) out.push_back(strprintf("%c%zu", c.code, c.payloadLength));
  return out;
}

std::vector<std::string> SyncTest::commandsOf(char code) const {
  std::vector<std::string> out;
  for (const std::string& c : commands())
    if (c[0] == code) out.push_back(c);
  return out;
}

}  // namespace zentu::sync::test
