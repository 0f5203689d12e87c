// What the C++ examples share: where things are, a sample database, waiting for
// a background job, and the exit status.
//
// Environment (every variable has a default, so the examples also run by hand):
//   ZENTU_CONTROLLER   HOST:PORT of a controller on UDP (default 127.0.0.1:4000)
//   ZENTU_EXAMPLE_DIR  folder for the databases the examples create (default: a
//                      new folder under /tmp)
// The runtime itself reads ZENTU_RUNTIME and ZENTU_REGISTRY.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>

namespace oledb2 {
class CADODatabase;
}

namespace example {

struct Failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws Failed with `what` when `ok` is false.
void check(bool ok, const std::string& what);

struct Endpoint {
  std::string host;
  int port = 0;
};
Endpoint controller();

struct SampleDatabase {
  std::string path;
  std::string connectionString;
};
// A fresh sample management database in the example folder (db/README.md
// describes its content).
SampleDatabase sampleDatabase(const std::string& name, int employees, bool punches);

// The first column of the first row of a selection as a number (0 for no row or NULL).
long scalar(oledb2::CADODatabase& db, const std::string& sql);

// Polls read() every 100 ms until finished(state); throws Failed after `timeoutSeconds`.
int waitFor(const std::string& what, const std::function<int()>& read, const std::function<bool(int)>& finished,
            int timeoutSeconds = 120);

// Runs body; prints OK and returns 0, or prints the failure and returns 1.
int run(const std::function<void()>& body);

}  // namespace example
