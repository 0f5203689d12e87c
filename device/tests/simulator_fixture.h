// A simulated controller served in this process on 127.0.0.1 and on a
// pseudo-terminal linked as a COM port, for tests that drive device objects.
// The model's command log tells whether a call reached the controller.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tools/simulator/controller_model.h"
#include "tools/simulator/sim_server.h"

namespace zentu::device::testing {

class SimulatedController {
 public:
  // The COM number the pseudo-terminal is linked as: port index kComNumber - 1.
  static constexpr int kComNumber = 7;

  SimulatedController() : server_(model_) {
    serialDir_ = std::filesystem::temp_directory_path() / ("zentu-device-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(serialDir_);
    ::setenv("ZENTU_SERIAL_DIR", serialDir_.c_str(), 1);
    std::string error;
    if (!server_.openUdp("127.0.0.1", 0, error)) ADD_FAILURE() << error;
    if (!server_.openSerial(error)) ADD_FAILURE() << error;
    if (!server_.linkCom(serialDir_.string(), kComNumber, error)) ADD_FAILURE() << error;
    thread_ = std::thread([this] { server_.run(); });
  }
  ~SimulatedController() {
    server_.stop();
    thread_.join();
    std::error_code ignored;
    std::filesystem::remove_all(serialDir_, ignored);
  }

  int udpPort() const { return server_.udpPort(); }
  static int16_t portIndex() { return kComNumber - 1; }

  // The model, held against the server thread for one expression:
  // sim.model()->pushRecord(...). A call that gave up waiting may leave the
  // server answering it, so the model is never touched without the lock.
  class ModelAccess {
   public:
    ModelAccess(std::mutex& mutex, sim::ControllerModel& model) : lock_(mutex), model_(model) {}
    sim::ControllerModel* operator->() { return &model_; }

   private:
    std::lock_guard<std::mutex> lock_;
    sim::ControllerModel& model_;
  };
  ModelAccess model() { return ModelAccess(server_.modelMutex(), model_); }

 private:
  sim::ControllerModel model_;
  sim::SimulatorServer server_;
  std::filesystem::path serialDir_;
  std::thread thread_;
};

}  // namespace zentu::device::testing
