// The simulator's input and output: a UDP endpoint and a pseudo-terminal that
// feed request bytes to a ControllerModel and send its replies back, shaped by
// the fault plan. One thread; stop() may be called from a signal handler or
// another thread.
#pragma once
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "tools/simulator/controller_model.h"
#include "tools/simulator/fault_plan.h"
#include "tools/simulator/frame_assembler.h"

namespace zentu::sim {

class SimulatorServer {
 public:
  SimulatorServer(ControllerModel& model, FaultSettings faults = {});
  ~SimulatorServer();
  SimulatorServer(const SimulatorServer&) = delete;
  SimulatorServer& operator=(const SimulatorServer&) = delete;

  // Binds a UDP socket to a dotted IPv4 address and port (0: any free port).
  bool openUdp(const std::string& host, uint16_t port, std::string& error);
  uint16_t udpPort() const;

  // Opens a pseudo-terminal; its terminal side is the serial port a host opens.
  bool openSerial(std::string& error);
  const std::string& serialPath() const { return serialPath_; }

  // Creates the link com<number> in `dir` (made if missing) pointing at the
  // terminal; removed again when the server is destroyed. An existing entry of
  // that name is left alone and reported as an error.
  bool linkCom(const std::string& dir, int number, std::string& error);
  const std::string& comLinkPath() const { return comLink_; }

  // After every change of the model, write its state to `path` (through a
  // temporary file and a rename, so the file is never half written).
  void setStateFile(const std::string& path) { statePath_ = path; }
  bool saveState(std::string& error);

  // Writes every request and reply, decoded, as one line each to `out`
  // (nullptr: no trace).
  void setTrace(std::FILE* out) { trace_ = out; }

  // Listens on a Unix socket at `path` for control commands, one per
  // connection (see control_commands.h); the socket is removed when the
  // server is destroyed. A path that exists already is refused.
  bool openControl(const std::string& path, std::string& error);

  // Serves until stop(); returns 0, or 1 after a fatal I/O error (printed).
  int run();
  void stop();

  // What the fault plan did so far.
  const FaultCounts& faultCounts() const { return faults_.counts(); }

  // Held while a request is answered. Another thread that reads or changes the
  // model while run() serves (a test between two calls) holds it too.
  std::mutex& modelMutex() { return modelMutex_; }

 private:
  void serveUdp();
  void serveSerial();
  void send(const std::vector<Transmission>& writes, bool serial, const void* peer, unsigned peerLength);
  void saveIfChanged();
  void serveControl();
  // Hands the request to the model, traces both ways, sends what the faults
  // make of the reply.
  void answer(const std::vector<uint8_t>& request, bool serial, const std::string& from, const void* peer,
              unsigned peerLength);
  void trace(const std::string& from, const char* direction, const std::string& text);

  ControllerModel& model_;
  std::mutex modelMutex_;
  FaultPlan faults_;
  int udp_ = -1;
  int master_ = -1;
  int slave_ = -1;  // held open so the terminal never hangs up between hosts
  int wake_[2] = {-1, -1};
  int control_ = -1;
  std::string controlPath_;
  std::FILE* trace_ = nullptr;
  std::string serialPath_;
  std::string comLink_;
  std::string statePath_;
  uint64_t savedRevision_ = 0;
  FrameAssembler assembler_;
  std::chrono::steady_clock::time_point lastSerialByte_{};
};

}  // namespace zentu::sim
