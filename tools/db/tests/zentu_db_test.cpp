/*
 * Runs the zentu-db executable named by ZENTU_DB_TOOL as a user would, and also checks formatTable
 * directly. The Tool fixture gives each test a fresh temporary folder and runs the tool through
 * the shell with every argument single-quoted. It takes standard output from a pipe and standard
 * error from a file in that folder. Tests build a database with init, then run sql against it, and
 * compare exact output, error text and exit status.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/db/text_table.h"

namespace {

namespace fs = std::filesystem;

// displayWidth counts each of the Chinese characters as two columns, so "张三" is 4 wide. Columns
// are padded to their widest cell and separated by two spaces, and the last column is not padded.
// The dashes match the column width, so "xm" gets four.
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

  // Wraps the text in single quotes for sh, and an embedded quote becomes '\'' (close, escaped
  // quote, reopen). For example, O'Brien becomes 'O'\''Brien'.
  static std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  // Standard output is read until end of file, and then pclose gives the wait status. Standard
  // error goes to a file that each run overwrites, read only after the process has ended.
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

  // The Jet provider name opens the same file. The second controller's client_ip prints as an
  // empty cell, not NULL, so its value is an empty text rather than missing.
  Outcome select = run({"sql", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file,
                    "select top 2 coding, protocol, client_ip from MJ_HARDWARE_MJKZQCS order by coding"});
  ASSERT_EQ(select.status, 0) << select.err;
  EXPECT_EQ(select.out,
            "coding  protocol  client_ip\n"
            "------  --------  ---------\n"
            "10001   2         127.0.0.1\n"
            "10002   3         \n");

  // 'O''Brien' is the SQL way to write a quote inside a string. The next query's column is seven
  // wide because of the name.
  Outcome update = run({"sql", file, "update SYS_EMPLOYEE set xm='O''Brien' where id<=2"});
  ASSERT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(update.out, "2 rows affected\n");
  Outcome names = run({"sql", file, "select xm from SYS_EMPLOYEE where id=1"});
  EXPECT_EQ(names.out, "xm\n-------\nO'Brien\n");
}

TEST_F(Tool, FailuresAreOneLineNamingTheProblem) {
  std::string file = dir_ + "/zentu.db";
  ASSERT_EQ(run({"init", file}).status, 0);
  struct Case {
    std::vector<std::string> args;
    std::string error;  // the whole of standard error
  } cases[] = {
      {{"init", file}, "zentu-db: database file '" + file + "' already exists\n"},
      {{"sql", file, "selec * from XJ_CONFIG"}, "zentu-db: near \"selec\": syntax error\n"},
      {{"sql", file, "select nothing from XJ_CONFIG"}, "zentu-db: near \"nothing\": syntax error\n"},
      {{"sql", file, "delete from NO_TABLE"}, "zentu-db: no such table: NO_TABLE\n"},
      {{"sql", dir_ + "/missing.db", "select * from XJ_CONFIG"},
       "zentu-db: Could not find file '" + dir_ + "/missing.db'.\n"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
  }
  // A failed sql on a missing file must not create that file.
  EXPECT_FALSE(fs::exists(dir_ + "/missing.db"));
}

TEST_F(Tool, FailedInitLeavesNoDatabaseBehind) {
  // A file size limit makes the sample's writes fail part way through.
  std::string file = dir_ + "/big.db";
  // The empty trap makes a write past the size limit fail with an error instead of ending the tool
  // by signal. This lets the tool report the failure with status 1.
  std::string cmd = "trap '' XFSZ; ulimit -f 100; " + quote(tool_) + " init " + quote(file) +
                    " --sample 300 2>" + quote(dir_ + "/stderr");
  int status = std::system(("sh -c " + quote(cmd)).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // Anything in the folder besides the stderr file, such as a building file, counts as left
  // behind.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_))
    if (entry.path().filename() != "stderr") left.push_back(entry.path().filename());
  EXPECT_TRUE(left.empty()) << left.front();
  std::ifstream err(dir_ + "/stderr");
  std::string line, more;
  std::getline(err, line);
  // rfind(..., 0) == 0 tests for the prefix. The line must name FILE, which holds only if
  // replaceAll rewrote the building name.
  EXPECT_EQ(line.rfind("zentu-db: ", 0), 0u) << line;
  EXPECT_NE(line.find(file), std::string::npos) << line;
  EXPECT_FALSE(std::getline(err, more)) << "more than one line";
}

TEST_F(Tool, SelectionsAsCsvAndJson) {
  std::string file = dir_ + "/zentu.db";
  ASSERT_EQ(run({"init", file, "--sample", "3"}).status, 0);
  const std::string query =
      "select top 2 coding, client_ip, null as missing, 1.5 as half, 'a,\"b' as awkward, #2026-03-02# as day "
      "from MJ_HARDWARE_MJKZQCS order by coding";
  // --csv comes before the file and --json after it, since options may stand anywhere among the
  // operands. In CSV, NULL is an empty field and the awkward text is quoted with its quote
  // doubled.
  Outcome csv = run({"sql", "--csv", file, query});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "coding,client_ip,missing,half,awkward,day\n"
            "10001,127.0.0.1,,1.5,\"a,\"\"b\",2026-03-02 00:00:00\n"
            "10002,,,1.5,\"a,\"\"b\",2026-03-02 00:00:00\n");
  Outcome json = run({"sql", file, "--json", query});
  ASSERT_EQ(json.status, 0) << json.err;
  // coding and half are written as bare numbers, while the date and the empty client_ip stay
  // quoted strings.
  EXPECT_EQ(json.out,
            "[\n"
            "  {\"coding\": 10001, \"client_ip\": \"127.0.0.1\", \"missing\": null, \"half\": 1.5, "
            "\"awkward\": \"a,\\\"b\", \"day\": \"2026-03-02 00:00:00\"},\n"
            "  {\"coding\": 10002, \"client_ip\": \"\", \"missing\": null, \"half\": 1.5, "
            "\"awkward\": \"a,\\\"b\", \"day\": \"2026-03-02 00:00:00\"}\n"
            "]\n");
  // An empty selection prints "[]". A change under --json prints the affected count as an object.
  EXPECT_EQ(run({"sql", "--json", file, "select id from SYS_EMPLOYEE where id<0"}).out, "[]\n");
  EXPECT_EQ(run({"sql", "--json", file, "update SYS_EMPLOYEE set xm='x' where id=1"}).out, "{\"rowsAffected\": 1}\n");
}

TEST_F(Tool, HelpForEachCommand) {
  for (auto args : {std::vector<std::string>{"--help"}, {"init", "--help"}, {"sql", "--help"}}) {
    Outcome r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("zentu-db"), std::string::npos);
  }
}

}  // namespace
