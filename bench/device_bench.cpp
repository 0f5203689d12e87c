// One device command at a time against the simulator over UDP: the C++ client
// through the runtime, against a bare exchange of the same request frames on a
// plain socket; then the same for Python (device_bench.py). Printed as ratios,
// measured side by side in alternating rounds so that a loaded machine slows
// both sides alike.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/strprintf.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "tools/common/command_line.h"
#include "tools/simulator/sim_server.h"
#include "zentu/client.h"

namespace {

using namespace zentu;
using Clock = std::chrono::steady_clock;

constexpr long kAddress = 1;

struct Command {
  const char* name;
  std::vector<uint8_t> request;               // the frame the client sends
  std::function<void(client::Object&)> call;  // the same command through the client
};

// A plain UDP socket that sends one frame and waits for one datagram: the
// least any client can do for a command.
class BareExchange {
 public:
  explicit BareExchange(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    timeval limit{2, 0};  // a silent simulator fails the bench instead of hanging it
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    peer_.sin_family = AF_INET;
    peer_.sin_port = htons(port);
    peer_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~BareExchange() { close(fd_); }
  bool run(const std::vector<uint8_t>& request) {
    if (sendto(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&peer_), sizeof peer_) < 0)
      return false;
    uint8_t reply[1024];
    return recv(fd_, reply, sizeof reply, 0) > 0;
  }

 private:
  int fd_ = -1;
  sockaddr_in peer_{};
};

// Microseconds per call of `body` over `count` calls.
double microsecondsPerCall(int count, const std::function<void()>& body) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) body();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) text += strprintf("%02x", b);
  return text;
}

// A registry of its own holding the server library, so the bench never
// touches the user's.
bool registerServer(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  ::setenv("ZENTU_REGISTRY", (folder / "registry").c_str(), 1);
  ::setenv("ZENTU_SYSTEM_REGISTRY", (folder / "system-registry").c_str(), 1);
  const std::string command = strprintf("'%s' '%s' >/dev/null", ZENTU_REGSVR_PATH, ZENTU_LIBRARY_PATH);
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const cli::Program program{"device_bench",
                             "Usage: device_bench [CALLS]\n"
                             "ReadVersion, ReadTime and a 20-record ReadRecord against the simulator over UDP:\n"
                             "the C++ client through the runtime against a bare socket exchange of the same\n"
                             "frames, then the Python client against a bare Python socket (CALLS per command\n"
                             "and side, default 2000).\n"};
  cli::answerHelpAndVersion(program, argc, argv);
  cli::expectAtMost(program, argc, argv, 1);
  const int calls = int(cli::positionalNumber(program, argc, argv, 1, "CALLS", 10, 10000000, 2000));

  const auto folder = std::filesystem::temp_directory_path() / strprintf("zentu-device-bench-%d", int(getpid()));
  if (!registerServer(folder)) {
    std::fprintf(stderr, "device_bench: registering %s failed\n", ZENTU_LIBRARY_PATH);
    return 1;
  }

  sim::ControllerModel model;
  for (int i = 0; i < 20; ++i) model.pushRecord(12345 + i, strprintf("2026-03-05 08:00:%02d", i), 1, 0);
  sim::SimulatorServer server(model);
  std::string error;
  if (!server.openUdp("127.0.0.1", 0, error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }
  std::thread serving([&] { server.run(); });
  const uint16_t port = server.udpPort();

  int status = 0;
  {
    client::Object device = client::create("Zentu.AccessControl.Udp");
    device.call("Connect", {"127.0.0.1", int32_t(port), "127.0.0.1", 0});
    const uint8_t readRecord[4] = {protocol::FILE_RECORD, 0, 0, 20};
    std::vector<Command> commands = {
        {"ReadVersion", protocol::buildFrame(protocol::CMD_READ_VERSION, kAddress, nullptr, 0),
         [](client::Object& d) { d.call("ReadVersion", {int32_t(kAddress)}); }},
        {"ReadTime", protocol::buildFrame(protocol::CMD_READ_TIME, kAddress, nullptr, 0),
         [](client::Object& d) { d.call("ReadTime", {int32_t(kAddress)}); }},
        {"ReadRecord", protocol::buildFrame(protocol::CMD_READ_DATA, kAddress, readRecord, sizeof readRecord),
         [](client::Object& d) { d.call("ReadRecord", {int32_t(kAddress), int16_t(20), int32_t(0)}); }},
    };
    BareExchange bare(port);
    std::printf("%-12s %12s %12s %8s\n", "command", "client µs", "bare µs", "ratio");
    for (auto& c : commands) {
      c.call(device);  // a warm-up; the bare exchange below shows whether anyone answers
      if (!bare.run(c.request)) {
        std::fprintf(stderr, "device_bench: %s got no answer\n", c.name);
        status = 1;
        continue;
      }
      // Alternating rounds; the best round of each side stands for it.
      double client = 1e12, raw = 1e12;
      for (int round = 0; round < 5; ++round) {
        client = std::min(client, microsecondsPerCall(calls / 5, [&] { c.call(device); }));
        raw = std::min(raw, microsecondsPerCall(calls / 5, [&] { bare.run(c.request); }));
      }
      std::printf("%-12s %12.1f %12.1f %8.2f\n", c.name, client, raw, client / raw);
    }
    std::fflush(stdout);

    std::string python = strprintf("PYTHONPATH='%s' ZENTU_RUNTIME='%s' python3 '%s' %u %d", ZENTU_PYTHON_PATH,
                                   ZENTU_RUNTIME_PATH, ZENTU_DEVICE_BENCH_PY, unsigned{port}, calls);
    for (auto& c : commands) python += " " + std::string(c.name) + "=" + hex(c.request);
    if (std::system(python.c_str()) != 0) status = 1;
    device.call("Close");
  }
  server.stop();
  serving.join();
  std::filesystem::remove_all(folder);
  return status;
}
