// For tests: the diagnostic log pointed at a fresh file at a given level for
// the life of the object, and the text written to it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/common/diag.h"
#include "platform/common/testing/temp_folder.h"

namespace zentu::testing {

class LogCapture {
 public:
  // putenv (POSIX and Windows alike) may keep the very text it is given, so
  // the settings live in the object and are replaced by static ones before it goes.
  explicit LogCapture(const char* level)
      : folder_(makeUniqueFolder(std::filesystem::temp_directory_path(), "zentu-test-log")),
        path_(folder_ + "/log"),
        logSetting_("ZENTU_LOG=" + path_),
        levelSetting_(std::string("ZENTU_LOG_LEVEL=") + level) {
    std::ofstream{path_};
    putenv(logSetting_.data());
    putenv(levelSetting_.data());
    reloadLogSettings();
  }
  ~LogCapture() {
    static char noLog[] = "ZENTU_LOG=";
    static char noLevel[] = "ZENTU_LOG_LEVEL=";
    putenv(noLog);
    putenv(noLevel);
    reloadLogSettings();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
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
  std::string folder_, path_, logSetting_, levelSetting_;
};

}  // namespace zentu::testing
