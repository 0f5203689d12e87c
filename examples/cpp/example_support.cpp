/*
 * Shared helpers for the examples. check turns a false condition into a Failed exception,
 * controller and workDir take their places from environment variables with defaults, and
 * sampleDatabase builds a fresh database file in that folder. scalar and waitFor read results and
 * poll background jobs. run catches every failure kind and turns it into the exit status, so an
 * example body just throws at its first problem.
 */
#include "examples/cpp/example_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "db/oledb2.h"
#include "db/sample.h"
#include "db/schema.h"
#include "zentu/client.h"

namespace example {

void check(bool ok, const std::string& what) {
  if (!ok) throw Failed(what);
}

Endpoint controller() {
  const char* text = std::getenv("ZENTU_CONTROLLER");
  // An empty variable counts as unset.
  std::string value = text && *text ? text : "127.0.0.1:4000";
  size_t colon = value.rfind(':');
  check(colon != std::string::npos, "ZENTU_CONTROLLER is not HOST:PORT");
  return {value.substr(0, colon), std::atoi(value.c_str() + colon + 1)};
}

namespace {

std::string workDir() {
  if (const char* dir = std::getenv("ZENTU_EXAMPLE_DIR"); dir && *dir) {
    std::filesystem::create_directories(dir);
    return dir;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "zentu-example-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then names the folder it created.
  check(mkdtemp(pattern.data()) != nullptr, "cannot create a folder under /tmp");
  return pattern;
}

}  // namespace

SampleDatabase sampleDatabase(const std::string& name, int employees, bool punches) {
  std::string path = (std::filesystem::path(workDir()) / name).string();
  // A database left by an earlier run is removed so that each run starts from the generated
  // content. A missing file is not an error.
  std::filesystem::remove(path);
  zentu::db::SampleOptions options;
  options.employees = employees;
  options.punches = punches;
  zentu::db::generateSample(path, options);  // creates the file with the reference schema
  std::printf("sample database %s (%d employees)\n", path.c_str(), employees);
  return {path, zentu::db::connectionStringFor(path)};
}

long scalar(oledb2::CADODatabase& db, const std::string& sql) {
  oledb2::CADORecordset rs(&db);
  rs.Open(sql);
  long value = 0;
  // value stays 0 when there is no row or a NULL, for example a sum over an empty table.
  if (!rs.IsEOF() && !rs.FieldIsNull(0)) rs.FieldValue(0, value);
  rs.Close();
  return value;
}

int waitFor(const std::string& what, const std::function<int()>& read, const std::function<bool(int)>& finished,
            int timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  // The first read comes before any sleep, so a job that has already finished returns at once.
  int state = read();
  while (!finished(state)) {
    // The deadline is checked before each 100 ms sleep; the default of 120 s allows about 1200
    // polls.
    if (std::chrono::steady_clock::now() > deadline)
      throw Failed(what + ": still state " + std::to_string(state) + " after " + std::to_string(timeoutSeconds) +
                   " s");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    state = read();
  }
  return state;
}

int run(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failed& e) {
    std::fprintf(stderr, "FAILED: %s\n", e.what());
    return 1;
  } catch (const zentu::client::Error& e) {
    // The HRESULT is printed as eight hex digits.
    std::fprintf(stderr, "FAILED: automation error 0x%08X: %s\n", static_cast<unsigned>(e.hresult()), e.what());
    return 1;
  } catch (const oledb2::CADOException& e) {
    std::fprintf(stderr, "FAILED: database error: %s\n", e.GetErrorMessage().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "FAILED: %s\n", e.what());
    return 1;
  }
  std::puts("OK");
  return 0;
}

}  // namespace example
