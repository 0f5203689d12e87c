// The zentu-simulator program itself: started, driven over UDP and its
// serial link, stopped by signal; and refusing bad state and arguments.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/link.h"

namespace fs = std::filesystem;
using namespace zentu::protocol;

namespace {

// ZENTU_BINARY_DIR/bin, else the bin folder beside this test's own folder.
std::string programPath() {
  // A non-empty ZENTU_BINARY_DIR wins. Otherwise the path is found from /proc/self/exe, two
  // folders up and then into bin, which only works on Linux.
  if (const char* bin = std::getenv("ZENTU_BINARY_DIR"); bin && *bin) return std::string(bin) + "/bin/zentu-simulator";
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "zentu-simulator").string();
}

// The program with its standard output and error piped back.
class Program {
 public:
  // Forks; the child points its standard output and error at the pipes and runs the program,
  // exiting with 127 if execv fails. If a pipe cannot be made, pid_ stays -1 and both streams stay
  // null, so line() and errors() return empty.
  explicit Program(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]);
      close(err[0]);
      std::vector<char*> argv;
      std::string path = programPath();
      argv.push_back(path.data());
      // execv takes non-const char pointers, which the const strings in args cannot give.
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    // Once the parent closes the write ends, reads reach end of file after the program closes its
    // own ends.
    close(out[1]);
    close(err[1]);
    out_ = fdopen(out[0], "r");
    err_ = fdopen(err[0], "r");
  }
  ~Program() {
    // A program that was already waited for is not killed again.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
    if (err_) fclose(err_);
  }
  // The next line of standard output without its newline; empty at the end.
  std::string line() {
    char buf[512];
    // A line longer than 511 characters comes back in several calls.
    if (!out_ || !fgets(buf, sizeof buf, out_)) return "";
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Reads to end of file, so it blocks until the program closes its standard error, normally when
  // it exits.
  std::string errors() {
    std::string all;
    char buf[512];
    while (err_ && fgets(buf, sizeof buf, err_)) all += buf;
    return all;
  }
  int stop(int signal) {
    kill(pid_, signal);
    return wait();
  }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    // An exit code is returned as is, and a death by signal as 128 plus the signal number: SIGKILL
    // gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  FILE* out_ = nullptr;
  FILE* err_ = nullptr;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zentu-sim-XXXXXX";
    // mkdtemp fills in the XXXXXX and creates the folder that TearDown removes.
    dir_ = mkdtemp(tmpl);
    ASSERT_TRUE(fs::exists(programPath())) << programPath() << " missing";
  }
  void TearDown() override {
    // One test sets this variable, and unsetting it keeps it from reaching later tests.
    unsetenv("ZENTU_SERIAL_DIR");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

}  // namespace

TEST_F(ProgramTest, ServesUdpAndSerialSavesStateAndStopsCleanly) {
  fs::path state = dir_ / "state.json";
  // 4660 is 0x1234, the address used by the links below.
  std::ofstream(state) << R"({"address": 4660, "version": 515, "records": [
      {"card": 12345, "time": "2026-03-05 08:07:09", "door": 1, "status": 0}]})";
  fs::path serialDir = dir_ / "serial";
  Program sim({"--udp", "127.0.0.1:0", "--serial", "--link-com", "3", "--serial-dir", serialDir.string(),
               "--state", state.string()});
  // The program prints the serial, link and UDP lines in that order.
  std::string serialLine = sim.line(), linkLine = sim.line(), udpLine = sim.line();
  ASSERT_EQ(serialLine.rfind("serial: /dev/pts/", 0), 0u) << serialLine << sim.errors();
  ASSERT_EQ(linkLine, "link: " + (serialDir / "com3").string());
  ASSERT_EQ(udpLine.rfind("udp: 127.0.0.1:", 0), 0u) << udpLine;
  uint16_t port = static_cast<uint16_t>(std::stoi(udpLine.substr(udpLine.rfind(':') + 1)));
  ASSERT_NE(port, 0);
  // substr(8) drops "serial: ", leaving the terminal path that com3 must point to.
  EXPECT_EQ(fs::read_symlink(serialDir / "com3").string(), serialLine.substr(8));

  UdpLink udp;
  ASSERT_TRUE(udp.Connect("127.0.0.1", port, "127.0.0.1", 0));
  uint16_t version = 0, count = 0;
  ASSERT_TRUE(udp.ReadVersion(0x1234, version));
  EXPECT_EQ(version, 515);
  ASSERT_TRUE(udp.ReadRecordCount(0x1234, FILE_RECORD, count));
  EXPECT_EQ(count, 1);
  const uint8_t holiday[5] = {0x00, 0x07, 0x1A, 0x03, 0x05};
  ASSERT_TRUE(udp.AddRecord(0x1234, FILE_HOLIDAY, holiday, sizeof holiday));

  // ZENTU_SERIAL_DIR names the folder that holds the com3 link.
  setenv("ZENTU_SERIAL_DIR", serialDir.c_str(), 1);
  SerialLink serial;
  ASSERT_TRUE(serial.Connect(2, 9600));
  // Setting the read count to 1 over serial shows up as "read_pointer": 1 in the saved state.
  ASSERT_TRUE(serial.WriteReadCount(0x1234, FILE_RECORD, 1));
  serial.Close();

  // SIGTERM gives exit status 0 and removes the link. The state file then holds the holiday added
  // over UDP and the read pointer set over serial.
  EXPECT_EQ(sim.stop(SIGTERM), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(serialDir / "com3")));
  std::string saved = readFile(state);
  EXPECT_NE(saved.find("\"00071A0305\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"read_pointer\": 1"), std::string::npos) << saved;
}

TEST_F(ProgramTest, RefusesBadStateAndArguments) {
  fs::path state = dir_ / "bad.json";
  // Its single file-2 entry is refused, and the message names it as files.2[0].
  std::ofstream(state) << R"({"files": {"2": ["0102"]}})";
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  const Case cases[] = {
      {{"--udp", "127.0.0.1:0", "--state", state.string()}, "files.2[0]"},
      {{"--udp", "127.0.0.1"}, "HOST:PORT"},
      {{"--udp", "localhost:5000"}, "not an IPv4 address"},
      {{"--udp", "127.0.0.1:70000"}, "--udp port"},
      {{"--link-com", "3"}, "--serial"},
      {{}, "--udp"},
      {{"--udp", "127.0.0.1:0", "--drop-every", "x"}, "--drop-every"},
      {{"--frobnicate"}, "frobnicate"},
  };
  for (const Case& c : cases) {
    Program sim(c.args);
    // errors() reads until the program exits, so wait() afterwards does not block.
    std::string errors = sim.errors();
    EXPECT_NE(sim.wait(), 0) << c.mentions;
    EXPECT_NE(errors.find(c.mentions), std::string::npos) << errors;
  }
}

TEST_F(ProgramTest, PortAlreadyInUseIsReported) {
  Program first({"--udp", "127.0.0.1:0"});
  std::string line = first.line();
  ASSERT_EQ(line.rfind("udp: ", 0), 0u);
  // substr(5) drops "udp: ", so the second program asks for the same host and port the first one
  // holds.
  Program second({"--udp", line.substr(5)});
  std::string errors = second.errors();
  EXPECT_NE(second.wait(), 0);
  EXPECT_NE(errors.find("bind"), std::string::npos) << errors;
  EXPECT_EQ(first.stop(SIGINT), 0);
}

TEST_F(ProgramTest, TakesCommandsWhileRunningAndTracesEveryExchange) {
  const std::string control = (dir_ / "control").string();
  Program sim({"--udp", "127.0.0.1:0", "--control", control, "--trace"});
  std::string udpLine = sim.line(), controlLine = sim.line();
  ASSERT_EQ(udpLine.rfind("udp: 127.0.0.1:", 0), 0u) << udpLine << sim.errors();
  ASSERT_EQ(controlLine, "control: " + control);
  const uint16_t port = static_cast<uint16_t>(std::stoi(udpLine.substr(udpLine.rfind(':') + 1)));
  // The same binary in "send" mode prints the answer on standard output and exits with 0 for "ok"
  // and 1 for "error".
  auto send = [&](const std::vector<std::string>& command, int wantStatus) {
    std::vector<std::string> args = {"send", control};
    args.insert(args.end(), command.begin(), command.end());
    Program client(args);
    std::string answer = client.line();
    EXPECT_EQ(client.wait(), wantStatus) << answer;
    return answer;
  };

  UdpLink udp;
  ASSERT_TRUE(udp.Connect("127.0.0.1", port, "127.0.0.1", 0));
  uint16_t count = 99;
  ASSERT_TRUE(udp.ReadRecordCount(1, FILE_RECORD, count));
  EXPECT_EQ(count, 0);

  EXPECT_EQ(send({"swipe", "7001", "2", "0", "2026-03-05", "09:00:00"}, 0),
            "ok card 7001 door 2 status 0 at 2026-03-05 09:00:00 queued; 1 unread");
  EXPECT_EQ(send({"clock", "2026-03-06", "10:11:12"}, 0), "ok clock 2026-03-06 10:11:12");
  // With no time given, the swipe takes the clock set just before.
  EXPECT_EQ(send({"swipe", "7002"}, 0), "ok card 7002 door 1 status 0 at 2026-03-06 10:11:12 queued; 2 unread");
  ASSERT_TRUE(udp.ReadRecordCount(1, FILE_RECORD, count));
  EXPECT_EQ(count, 2);
  uint8_t clock[7];
  ASSERT_TRUE(udp.ReadTime(1, clock));
  EXPECT_EQ(clock[2], 6);  // day of month

  // A fault takes effect at once and goes again when cleared.
  EXPECT_EQ(send({"fault", "corrupt-every", "1"}, 0), "ok faults: corrupt-every 1");
  uint16_t version = 0;
  EXPECT_FALSE(udp.ReadVersion(1, version));
  EXPECT_EQ(send({"fault", "clear"}, 0), "ok faults: none");
  EXPECT_TRUE(udp.ReadVersion(1, version));

  EXPECT_EQ(send({"swipe", "x"}, 1).rfind("error: card number \"x\"", 0), 0u);
  EXPECT_EQ(send({"frobnicate"}, 1), "error: unknown command \"frobnicate\" (try help)");

  EXPECT_EQ(sim.stop(SIGTERM), 0);
  // Stopping removes the control socket.
  EXPECT_FALSE(fs::exists(control));
  const std::string trace = sim.errors();
  // The trace goes to standard error. Lines with " > " are requests and " < " are replies, a bad
  // checksum is flagged, and a control command shows as "control > " with its answer after "->".
  for (const char* expected : {
           " > ReadRecordCount (D) address 1: file 7 (access records)\n",
           " < ReadRecordCount (D) address 1: count 2\n",
           " < ReadTime (B) address 1: 2026-03-06 10:11:12 weekday 6\n",
           " < ReadVersion (7) address 1: version 0x0102 [bad checksum]\n",
           " control > swipe 7002 -> ok card 7002",
       })
    EXPECT_NE(trace.find(expected), std::string::npos) << expected << "\n" << trace;
  EXPECT_NE(trace.find("udp 127.0.0.1:"), std::string::npos) << trace;
}

TEST_F(ProgramTest, SendWithoutASimulatorSaysSo) {
  Program client({"send", (dir_ / "nobody").string(), "status"});
  std::string errors = client.errors();
  // An unreachable control socket gives exit status 1 and a message naming the path.
  EXPECT_EQ(client.wait(), 1);
  EXPECT_NE(errors.find("cannot reach the simulator at " + (dir_ / "nobody").string()), std::string::npos) << errors;
}
