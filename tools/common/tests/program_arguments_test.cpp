// Every program and benchmark answers --help and --version on standard output
// with status 0 and refuses bad arguments on standard error, naming them, with
// status 2. The programs run without a display: the desktop tools must answer
// before they need one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Maps each program's name, as its usage line and its errors print it, to the path of its
// executable. The entries come from programs.inc, so the set of programs tested follows whatever
// that list holds for the build.
const std::map<std::string, std::string> kPrograms = {
#include "programs.inc"
};

// status also stays -1 when the pipes cannot be made, because runProgram then returns a default
// Outcome.
struct Outcome {
  int status = -1;  // exit status; -1 killed or crashed
  std::string out, err;
};

// Runs program in folder with a clean display environment; kills it after 30 s.
Outcome runProgram(const std::string& path, const std::vector<std::string>& args, const std::string& folder) {
  int outPipe[2], errPipe[2];
  // With O_CLOEXEC every pipe end closes when the child calls execv. The program keeps only
  // descriptors 1 and 2, which dup2 gives it without that flag, so end of file arrives once the
  // program closes them.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    // Status 127 stands for a folder that cannot be entered or a program that cannot be executed.
    // It differs from the 0 and 2 the tests expect, so either failure shows up as a mismatch.
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    // Without display variables, a desktop tool that reaches for a display fails, so a passing
    // test shows it answered first. The runtime folder and ZENTU_REGISTRY point into the test's
    // folder, where the is_empty checks look.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::setenv("ZENTU_REGISTRY", (folder + "/registry").c_str(), 1);
    // argv[0] is the path itself, then the arguments follow, then the null pointer that execv
    // needs to end the array.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  Outcome r;
  // One 30-second deadline covers the whole read loop, not each read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  // Reading both pipes in one loop drains each as data comes. This keeps the child from blocking
  // on a full pipe while the other one is being read.
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    // The 200 ms timeout brings control back so the deadline is checked even when the child writes
    // nothing. A poll error is simply retried.
    if (::poll(fds, 2, 200) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up with no data still leads to a read, which returns 0. A side already closed has
      // fd -1, which poll skips.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      // A read of 0 (end of file) or an error closes that side and counts it off. When both sides
      // are counted off, the loop ends.
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, size_t(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Closes whatever pipes the deadline left open.
  for (auto& fd : fds)
    if (fd.fd >= 0) ::close(fd.fd);
  // Only a program still holding a pipe after the deadline is killed. waitpid then reaps the child
  // in either case.
  if (open > 0) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program ended by a signal, including the SIGKILL above, reports -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class ProgramArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentu-program-args-XXXXXX";
    // Each test gets a fresh folder, which serves as the working, runtime and registry folder of
    // every program it runs. TearDown removes it with its contents.
    folder_ = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string folder_;
};

TEST_F(ProgramArguments, HelpAndVersionOnStandardOutput) {
  // Fewer than six entries means the included list came out empty or short, and the loop below
  // would prove nothing.
  ASSERT_GE(kPrograms.size(), 6u) << "the program list was not generated";
  for (const auto& [name, path] : kPrograms) {
    SCOPED_TRACE(name);
    Outcome help = runProgram(path, {"--help"}, folder_);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("Usage: " + name), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    Outcome version = runProgram(path, {"--version"}, folder_);
    EXPECT_EQ(version.status, 0) << version.err;
    // The expected line is exactly "NAME VERSION" and a newline. ZENTU_EXPECTED_VERSION is joined
    // to its neighbours by string literal concatenation.
    EXPECT_EQ(version.out, name + " " ZENTU_EXPECTED_VERSION "\n");
    EXPECT_EQ(version.err, "");

    Outcome bad = runProgram(path, {"--no-such-option"}, folder_);
    EXPECT_EQ(bad.status, 2) << bad.err;
    EXPECT_NE(bad.err.find(name + ": "), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("'--no-such-option'"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
  }
  // This is checked once, after every program has run with all three arguments.
  EXPECT_TRUE(fs::is_empty(folder_)) << "a program left something behind";
}

TEST_F(ProgramArguments, BadValuesAreNamed) {
  // inError need only appear somewhere in standard error, not be the whole of it.
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* inError;
  } cases[] = {
      {"zentu-db", {}, "expects a command"},
      {"zentu-db", {"frobnicate"}, "unknown command 'frobnicate'"},
      {"zentu-db", {"init"}, "no FILE given"},
      {"zentu-db", {"init", "new.db", "--sample", "many"}, "--sample expects a whole number from 0 to 10000000, got 'many'"},
      {"zentu-db", {"init", "new.db", "--sample"}, "'--sample' needs a value"},
      {"zentu-db", {"init", "new.db", "--first-day", "2026-02-30"}, "got '2026-02-30'"},
      {"zentu-db", {"init", "new.db", "--days", "-3"}, "got '-3'"},
      {"zentu-db", {"sql", "new.db"}, "expects CONNECTION-STRING and STATEMENT"},
      {"zentu-db", {"sql", "--csv", "--json", "new.db", "select 1"}, "exclude each other"},
      {"zentu-db", {"sql", "new.db", "select", "1"}, "unexpected argument '1'"},
      {"zentu-regsvr", {}, "no LIBRARY given"},
      {"zentu-regsvr", {"a.so", "b.so"}, "unexpected argument 'b.so'"},
      {"zentu-simulator", {"--udp", "127.0.0.1:99999"}, "got \"99999\""},
      {"zentu-notepad", {}, "no FILE given"},
      {"zentu-notepad", {"a.log", "b.log"}, "unexpected argument 'b.log'"},
      {"zentu-find", {"a.log"}, "unexpected argument 'a.log'"},
      {"zentu-upload", {"--output", "/no/such/folder"}, "--output: no folder '/no/such/folder'"},
      {"zentu-upload", {"--database", "missing.mdb"}, "--database: no database file 'missing.mdb'"},
      {"zentu-upload", {"--database"}, "'--database' needs a value"},
      {"attendance_bench", {"0"}, "EMPLOYEES expects a whole number from 1 to 100000, got '0'"},
      {"attendance_bench", {"10", "32"}, "DAYS expects a whole number from 1 to 31, got '32'"},
      {"patrol_bench", {"1", "2", "3", "4", "5"}, "unexpected argument '5'"},
      {"sync_bench_collect", {"12x"}, "got '12x'"},
      {"sync_bench_download", {"99999999999999999999"}, "got '99999999999999999999'"},
  };
  for (const Case& c : cases) {
    auto program = kPrograms.find(c.program);
    if (program == kPrograms.end()) continue;  // not part of this build (tools or benchmarks off)
    std::string command = c.program;
    for (const auto& a : c.args) command += " " + a;
    SCOPED_TRACE(command);
    Outcome r = runProgram(program->second, c.args, folder_);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.inError), std::string::npos) << r.err;
    // "Try '" begins the pointer to --help that every usage error carries.
    EXPECT_NE(r.err.find("Try '"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_empty(folder_)) << "a refused command left something behind";
}

}  // namespace
