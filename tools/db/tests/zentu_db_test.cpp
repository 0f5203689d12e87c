#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/db/text_table.h"

namespace {

namespace fs = std::filesystem;

TEST(TextTable, AlignsColumnsByDisplayWidth) {
  EXPECT_EQ(zentu::tools::displayWidth("abc"), 3u);
  EXPECT_EQ(zentu::tools::displayWidth("张三"), 4u);
  EXPECT_EQ(zentu::tools::displayWidth("O'Brien"), 7u);
  std::string table = zentu::tools::formatTable({"id", "xm"}, {{"1", "张三"}, {"12", "Ann"}});
  EXPECT_EQ(table,
            "id  xm\n"
            "--  ----\n"
            "1   张三\n"
            "12  Ann\n");
}

struct Outcome {
  int status;
  std::string out, err;
};

class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = ZENTU_DB_TOOL;
    char pattern[] = "/tmp/zentu-db-tool-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  Outcome run(const std::vector<std::string>& args) {
    std::string cmd = quote(tool_);
    for (const auto& a : args) cmd += " " + quote(a);
    std::string errFile = dir_ + "/stderr";
    cmd += " 2>" + quote(errFile);
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    FILE* e = fopen(errFile.c_str(), "r");
    while (e && (n = fread(buffer, 1, sizeof buffer, e)) > 0) r.err.append(buffer, n);
    if (e) fclose(e);
    return r;
  }

  std::string tool_, dir_;
};

TEST_F(Tool, InitSampleThenQueryAndUpdate) {
  std::string file = dir_ + "/zentu.db";
  Outcome init = run({"init", file, "--sample", "5"});
  ASSERT_EQ(init.status, 0) << init.err;

  Outcome select = run({"sql", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file,
                    "select top 2 coding, protocol, client_ip from MJ_HARDWARE_MJKZQCS order by coding"});
  ASSERT_EQ(select.status, 0) << select.err;
  EXPECT_EQ(select.out,
            "coding  protocol  client_ip\n"
            "------  --------  ---------\n"
            "10001   2         127.0.0.1\n"
            "10002   3         \n");

  Outcome update = run({"sql", file, "update SYS_EMPLOYEE set xm='O''Brien' where id<=2"});
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(update.out, "2 rows affected\n");
  Outcome names = run({"sql", file, "select xm from SYS_EMPLOYEE where id=1"});
  EXPECT_EQ(names.out, "xm\n-------\nO'Brien\n");
}

TEST_F(Tool, FailuresExitNonZeroWithTheErrorText) {
  std::string file = dir_ + "/zentu.db";
  ASSERT_EQ(run({"init", file}).status, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* inError;
  } cases[] = {
      {{"init", file}, 1, "already exists"},
      {{"sql", file, "select nothing from XJ_CONFIG"}, 1, "CADORecordset Error"},
      {{"sql", file, "delete from NO_TABLE"}, 1, "CADODataBase Error"},
      {{"sql", dir_ + "/missing.db", "select * from XJ_CONFIG"}, 1, "Could not find file"},
      {{"sql", file}, 2, "usage"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"init", file + "2", "--sample", "many"}, 2, "unexpected argument"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    EXPECT_NE(r.err.find(c.inError), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/missing.db"));
  EXPECT_FALSE(fs::exists(file + "2"));
}

TEST_F(Tool, HelpForEachCommand) {
  for (auto args : {std::vector<std::string>{"--help"}, {"init", "--help"}, {"sql", "--help"}}) {
    Outcome r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("zentu-db"), std::string::npos);
  }
}

}  // namespace
