// The site the integration tests share: a management database seeded with
// employees, punches and a patrol line; a controller simulated on loopback UDP
// holding February's records; and the site's jobs (a record collection, an
// attendance run, a patrol run, a management client), each callable on any
// thread and reporting its outcome as text.
#pragma once
#include <string>
#include <thread>
#include <vector>

#include "db/oledb2.h"
#include "db/testing/temp_database.h"
#include "tools/simulator/controller_model.h"
#include "tools/simulator/sim_server.h"

namespace zentu::integration {

constexpr int kEmployees = 20;      // ids 1.., cards 1001..; all work fixed hours
constexpr int kPatrolUsers = 10;    // the first ten of them also walk a patrol line
constexpr int kCollected = 80;      // records waiting in the controller, all of February
constexpr int kNewEmployees = 150;  // added by the management client
constexpr const char* kFirstDay = "2024-03-04";
constexpr const char* kLastDay = "2024-03-08";

class Site {
 public:
  Site();
  ~Site();

  void exec(const std::string& sql);
  // A script in the engine's own dialect, untranslated (a server's triggers).
  void runScript(const std::string& script);
  long number(const std::string& sql);
  // Every row of a query, columns joined by '|', sorted.
  std::vector<std::string> rows(const std::string& sql);

  // Employees with punches for a week of fixed hours; the first of them patrol
  // users with a line of three checkpoints and their punches; a controller
  // with one attendance door.
  void seed();
  // What the jobs leave behind, each table without its generated keys.
  std::vector<std::string> state();

  const std::string& connectionString() const { return files_.connectionString(); }
  bool onServer() const { return files_.onServer(); }

 private:
  db::testing::TempDatabase files_;
  oledb2::CADODatabase database_;
};

// The site's jobs. Each returns "done" or how it ended: "state N" (collection,
// attendance) or "outcome N" (patrol), N the job's own code.
class Jobs {
 public:
  Jobs(const std::string& connectionString, uint16_t controllerPort)
      : connectionString_(connectionString), port_(controllerPort) {}

  std::string collect();
  std::string attend();
  std::string patrol();
  // New employees in a department of their own, each given a permission on
  // the controller, one statement at a time as a workstation enters them.
  std::string manage();

 private:
  std::string connectionString_;
  uint16_t port_;
};

// The simulator serving a controller on a free loopback UDP port until destroyed.
class ServedController {
 public:
  ServedController();
  ~ServedController();
  uint16_t port() const { return opened_ ? server_.udpPort() : 0; }
  size_t readPointer() const { return model_.readPointer(); }

 private:
  sim::ControllerModel model_;
  sim::SimulatorServer server_;
  bool opened_ = false;
  std::thread thread_;
};

}  // namespace zentu::integration
