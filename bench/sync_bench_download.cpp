// Card holder download to the in-process simulated controller: frames sent
// against the minimum the page sizes allow (a read of the counters, the
// counters written once for the new file, then one record frame and one
// counter frame per page of four), and the wall time.
#include <cstdio>

#include "bench/sync_bench_common.h"
#include "platform/common/strprintf.h"
#include "sync/sync_jobs.h"
#include "tools/common/command_line.h"
#include "tools/simulator/loopback_link.h"

int main(int argc, char** argv) {
  using namespace zentu;
  const cli::Program program{"sync_bench_download",
                             "Usage: sync_bench_download [HOLDERS]\n"
                             "Downloads HOLDERS card holders (default 3000) to an in-process simulated\n"
                             "controller: frames sent against the minimum the page sizes allow, and time.\n"};
  cli::answerHelpAndVersion(program, argc, argv);
  cli::expectAtMost(program, argc, argv, 1);
  // HOLDERS is the first positional argument, between 1 and 1000000, 3000 when absent.
  const int holders = int(cli::positionalNumber(program, argc, argv, 1, "HOLDERS", 1, 1000000, 3000));
  bench::BenchDatabase db;
  auto& database = db.database();
  database.Execute("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol) values(101,1,3)");
  // One transaction around all the inserts, so thousands of rows are not committed one at a time.
  database.Execute("begin");
  for (int i = 1; i <= holders; ++i) {
    // Holder i gets card number 100000 + i and is linked to machine 1 with addindex i.
    database.Execute(strprintf("insert into SYS_EMPLOYEE(id,kh,pass,sjdbh,xm) values(%d,'%d','0',1,'x')", i, 100000 + i));
    database.Execute(strprintf("insert into MJ_USER_MACHINE(cardNo,groupNo,addindex,machineId) values('%d',1,%d,1)",
                               100000 + i, i));
  }
  database.Execute("commit");

  sim::ControllerModel model;
  sync::JobBlock block;
  block.connectionString = db.connectionString();
  block.jobCode = 1;
  block.coding = 101;
  sync::EngineOptions options;
  options.kind = sync::EngineKind::Serial;
  // Every link the job opens is a loopback into the in-process model, whose command log counts the
  // frames sent.
  options.links = [&](const sync::ControllerEndpoint&) { return std::make_unique<sim::LoopbackLink>(model); };
  std::atomic<bool> stop{false};

  const auto start = std::chrono::steady_clock::now();
  // The job is started and timed as a single runJob call with the running flag already set.
  block.progress.running = true;
  sync::runJob(block, options, stop);
  const double seconds = bench::secondsSince(start);

  const size_t sent = model.commandLog().size();
  const size_t pages = (holders + 3) / 4;
  // 3000 holders make 750 pages of four, so the minimum is 2 + 1500 = 1502 frames.
  const size_t minimum = 2 + 2 * pages;
  std::printf("card holders on the controller: %zu of %d, final state %d\n", model.entries(1).size(), holders,
              static_cast<int>(block.progress.state));
  std::printf("frames sent %zu, minimum %zu, ratio %.3f; wall time %.3f s (%.0f holders/s)\n", sent, minimum,
              static_cast<double>(sent) / minimum, seconds, holders / seconds);
  // The exit status is 0 only when the job ends in state 1000.
  return block.progress.state == 1000 ? 0 : 1;
}
