// For tests: the diagnostic log pointed at a fresh file at a given level for
// the life of the object, and the text written to it.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/common/diag.h"

namespace zentu::testing {

class LogCapture {
 public:
  explicit LogCapture(const char* level) {
    char name[] = "/tmp/zentu-test-log-XXXXXX";
    close(mkstemp(name));
    path_ = name;
    setenv("ZENTU_LOG", path_.c_str(), 1);
    setenv("ZENTU_LOG_LEVEL", level, 1);
    reloadLogSettings();
  }
  ~LogCapture() {
    unsetenv("ZENTU_LOG");
    unsetenv("ZENTU_LOG_LEVEL");
    reloadLogSettings();
    std::remove(path_.c_str());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

}  // namespace zentu::testing
