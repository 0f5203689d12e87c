// Record collection over UDP from the simulator: the wall time of collecting a
// few hundred records, as a ratio to the floor set by the pause of 50 ms that
// precedes each read of four records.
#include <cstdio>
#include <thread>

#include "bench/sync_bench_common.h"
#include "platform/common/strprintf.h"
#include "sync/sync_jobs.h"
#include "tools/common/command_line.h"
#include "tools/simulator/sim_server.h"

int main(int argc, char** argv) {
  using namespace zentu;
  const cli::Program program{"sync_bench_collect",
                             "Usage: sync_bench_collect [RECORDS]\n"
                             "The wall time of collecting RECORDS access records (default 200) from the\n"
                             "simulator over UDP, as a ratio to the floor set by the protocol's pauses.\n"};
  cli::answerHelpAndVersion(program, argc, argv);
  cli::expectAtMost(program, argc, argv, 1);
  // RECORDS is the first positional argument, between 1 and 1000000, 200 when absent.
  const int records = int(cli::positionalNumber(program, argc, argv, 1, "RECORDS", 1, 1000000, 200));
  bench::BenchDatabase db;
  // Controller 101 (number 1) at the loopback address, one entry on it named 'Gate', and the
  // employee whose card 12345 matches every record pushed below.
  db.database().Execute("insert into MJ_HARDWARE_MJKZQCS(coding,mjkzqbh,protocol,client_ip,server_ip) "
                        "values(101,1,2,'127.0.0.1','127.0.0.1')");
  db.database().Execute("insert into MJ_HARDWARE_MJJCS(mjkzqbh,mjjjh,mjjbh,mjjwz,forkq) values(1,1,1,'Gate',1)");
  db.database().Execute("insert into SYS_EMPLOYEE(id,kh) values(1,'12345')");

  sim::ControllerModel model;
  for (int i = 0; i < records; ++i)
    model.pushRecord(12345, strprintf("2026-03-05 %02d:%02d:%02d", 8 + i / 3600, i / 60 % 60, i % 60), 1, 0);
  sim::SimulatorServer server(model);
  std::string error;
  if (!server.openUdp("127.0.0.1", 0, error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }
  // Port 0 lets the system choose the UDP port, read back through udpPort; the server runs on its
  // own thread until stop.
  std::thread serving([&] { server.run(); });

  sync::JobBlock block;
  sync::EngineOptions options = sync::defaultOptions(sync::EngineKind::Udp);
  options.links = sync::productionLinks(server.udpPort(), 0);
  sync::SyncEngine engine(block, options);
  engine.setConnectionString(db.connectionString());

  const auto start = std::chrono::steady_clock::now();
  engine.ReadRecord(101, records);
  while (block.progress.running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double seconds = bench::secondsSince(start);
  server.stop();
  serving.join();

  // One 50 ms pause per read of four records, rounded up: 200 records make 50 reads and a floor of
  // 2.5 s.
  const double floor = ((records + 3) / 4) * 0.050;
  std::printf("records collected: %zu of %d, final state %d\n", model.readPointer(), records,
              static_cast<int>(block.progress.state));
  std::printf("wall time %.3f s, pause floor %.3f s, ratio %.3f\n", seconds, floor, seconds / floor);
  // The exit status is 0 only when the job ends in state 1000.
  return block.progress.state == 1000 ? 0 : 1;
}
