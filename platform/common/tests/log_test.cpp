#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/common/diag.h"

using namespace zentu;
namespace fs = std::filesystem;

namespace {

// Sets the two variables (nullptr unsets) and makes the log read them.
void useLog(const char* path, const char* level) {
  if (path) setenv("ZENTU_LOG", path, 1);
  else unsetenv("ZENTU_LOG");
  if (level) setenv("ZENTU_LOG_LEVEL", level, 1);
  else unsetenv("ZENTU_LOG_LEVEL");
  reloadLogSettings();
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zentu-log-test-XXXXXX";
    dir_ = mkdtemp(name);
    path_ = dir_ + "/zentu.log";
  }
  void TearDown() override {
    useLog(nullptr, nullptr);
    fs::remove_all(dir_);
  }
  std::string text() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void writeOneOfEach() {
    logLine(LogLevel::error, "E-line");
    logLine(LogLevel::warn, "W-line");
    logLine(LogLevel::info, "I-line");
    logLine(LogLevel::debug, "D-line");
  }
  std::string dir_;
  std::string path_;
};

}  // namespace

TEST_F(LogTest, TheLevelChoosesTheLinesWritten) {
  struct Case {
    const char* level;
    const char* written;  // initials of the lines that reach the file
  } cases[] = {
      {nullptr, "EW"}, {"error", "E"}, {"warn", "EW"}, {"info", "EWI"}, {"DEBUG", "EWID"}, {"loud", "EW"},
  };
  for (const Case& c : cases) {
    std::remove(path_.c_str());
    useLog(path_.c_str(), c.level);
    writeOneOfEach();
    std::string seen;
    for (char initial : std::string("EWID"))
      if (text().find(std::string(1, initial) + "-line") != std::string::npos) seen += initial;
    EXPECT_EQ(seen, c.written) << (c.level ? c.level : "(unset)");
  }
}

TEST_F(LogTest, SilentWithoutAFile) {
  useLog(nullptr, "debug");
  EXPECT_FALSE(logEnabled(LogLevel::error));
  testing::internal::CaptureStderr();
  writeOneOfEach();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(LogTest, OneLinePerTextWithTimeLevelAndContext) {
  useLog(path_.c_str(), "info");
  diag("ReadRecord:disk I/O error");
  {
    LogScope job("UdpDb ReadRecord coding 7");
    {
      LogScope inner("inner");
      logLine(LogLevel::info, "nested");
    }
    logLine(LogLevel::info, "two\nlines\r\n");
  }
  logLine(LogLevel::warn, "after");
  std::istringstream lines(text());
  std::string line;
  const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  std::vector<std::string> rest;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    rest.push_back(line.substr(24));
  }
  const std::vector<std::string> want = {
      "error ReadRecord:disk I/O error",
      "info [inner] nested",
      "info [UdpDb ReadRecord coding 7] two lines  ",
      "warn after",
  };
  EXPECT_EQ(rest, want);
}

TEST_F(LogTest, DashWritesToStandardError) {
  useLog("-", nullptr);
  testing::internal::CaptureStderr();
  diag("patrol error");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(" error patrol error\n"), std::string::npos) << err;
}

TEST_F(LogTest, AFileThatCannotBeOpenedIsReportedOnce) {
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {dir_, "Is a directory"},
      {dir_ + "/missing/zentu.log", "No such file or directory"},
  };
  for (const Case& c : cases) {
    useLog(c.path.c_str(), nullptr);
    testing::internal::CaptureStderr();
    diag("first");
    diag("second");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "zentu: cannot write the log file " + c.path + " (ZENTU_LOG): " + c.reason +
                       "; diagnostics are discarded\n");
  }
}

TEST(HexBytes, SpacedUpperCasePairs) {
  const unsigned char bytes[] = {0x02, 0x07, 0xAB, 0x00};
  EXPECT_EQ(hexBytes(bytes, 4), "02 07 AB 00");
  EXPECT_EQ(hexBytes(bytes, 0), "");
}
