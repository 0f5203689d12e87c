// zentu-simulator: a simulated door controller on UDP and on a serial line.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "protocol/serial_port.h"
#include "tools/common/command_line.h"
#include "tools/simulator/controller_model.h"
#include "tools/simulator/sim_server.h"

namespace {

// The text that --help prints and that argument errors point to; it also documents each option
// that parseArguments reads, so the two must be changed together.
const char kUsage[] =
    "Usage: zentu-simulator [options]\n"
    "       zentu-simulator send PATH COMMAND...\n"
    "\n"
    "A simulated door controller. It answers the controller command frames on UDP\n"
    "and/or on a pseudo-terminal, and the raw-data extraction requests on UDP.\n"
    "\n"
    "Endpoints (at least one):\n"
    "  --udp HOST:PORT      answer on this IPv4 address and UDP port; port 0 picks a\n"
    "                       free one. Prints \"udp: HOST:PORT\" with the bound port.\n"
    "  --serial             open a pseudo-terminal; prints \"serial: PATH\".\n"
    "  --link-com N         with --serial: create the link comN in the serial\n"
    "                       directory pointing at the terminal, so that port index\n"
    "                       N-1 (COMN) reaches the simulator; removed at exit.\n"
    "  --serial-dir DIR     the serial directory (default: ZENTU_SERIAL_DIR, else\n"
    "                       $XDG_CONFIG_HOME/zentu/serial, else ~/.config/zentu/serial).\n"
    "\n"
    "State:\n"
    "  --state FILE         load the whole state from this JSON file at start (a\n"
    "                       missing file starts empty) and write it back after\n"
    "                       every change. See README.md for the format.\n"
    "\n"
    "Faults (deterministic; K counts replies from 1):\n"
    "  --drop-every K       do not send every K-th reply\n"
    "  --corrupt-every K    send every K-th reply with its checksum off by one\n"
    "  --stale-every K      send the previous reply again just before every K-th\n"
    "  --delay-ms N         wait N ms before each reply\n"
    "  --delay-every K      with --delay-ms: delay only every K-th reply\n"
    "  --split-serial N     send serial replies in N pieces\n"
    "  --split-pause-ms N   pause N ms between those pieces\n"
    "\n"
    "Watching and steering:\n"
    "  --trace              print every request and reply, decoded, on standard\n"
    "                       error\n"
    "  --control PATH       take commands on a Unix socket at PATH while running\n"
    "                       (swipe, clock, fault, status, state, help); send them\n"
    "                       with: zentu-simulator send PATH COMMAND...\n"
    "\n"
    "  --help               this text\n"
    "  --version            the version of Zentu\n"
    "\n"
    "Stops cleanly on SIGINT or SIGTERM.\n";

// Gives the shared command-line helpers the program name and usage text for help, version and
// argument-error output.
const zentu::cli::Program kProgram{"zentu-simulator", kUsage};

// Points at the running server only between setting it before the handlers are installed and
// clearing it after run returns, so a signal outside that window does nothing.
zentu::sim::SimulatorServer* g_server = nullptr;

// Only calls stop, which writes one byte to the wake pipe; the poll loop in run notices it and
// returns.
void onSignal(int) {
  if (g_server) g_server->stop();
}

// Runtime failures, such as a bad state file or an endpoint that cannot be opened, exit with
// status 2, the same status as argument errors.
[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "zentu-simulator: %s\n", message.c_str());
  std::exit(2);
}

// An argument error: said on standard error with a pointer to --help, status 2.
[[noreturn]] void badArgument(const std::string& message) { zentu::cli::usageError(kProgram, message); }

// Accepts plain decimal text only: empty text, trailing characters, range overflow and values
// above max are all rejected, and a leading '-' is refused because strtoul would otherwise wrap
// "-1" to a huge value. For example, "12x" fails on *end == 'x', and "--delay-ms 70000" fails
// against max 60000.
unsigned numberArgument(const std::string& option, const char* text, unsigned max) {
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(text, &end, 10);
  if (!*text || *end || errno || v > max || text[0] == '-')
    badArgument(option + " expects a whole number from 0 to " + std::to_string(max) + ", got \"" + text + "\"");
  return static_cast<unsigned>(v);
}

// An empty string means the option was not given; udp and linkCom stay empty unless their options
// appear, and faults starts from FaultSettings' defaults.
struct Options {
  std::optional<std::pair<std::string, uint16_t>> udp;
  bool serial = false;
  std::optional<int> linkCom;
  std::string serialDir;
  std::string statePath;
  std::string controlPath;
  bool trace = false;
  zentu::sim::FaultSettings faults;
};

// Options are taken left to right, and a repeated option overwrites the earlier value; the checks
// that combine options run after the loop, so their order on the command line does not matter.
Options parseArguments(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as this option's value and advances i past it, so the loop does not
    // read it again; an option given last is an error.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) badArgument(arg + " needs a value");
      return argv[++i];
    };
    if (zentu::cli::isHelpOption(arg)) {
      zentu::cli::showHelp(kProgram);
    } else if (zentu::cli::isVersionOption(arg)) {
      zentu::cli::showVersion(kProgram);
    } else if (arg == "--udp") {
      std::string v = value();
      size_t colon = v.rfind(':');
      if (colon == std::string::npos || colon == 0) badArgument("--udp expects HOST:PORT, got \"" + v + "\"");
      o.udp = {{v.substr(0, colon), static_cast<uint16_t>(numberArgument("--udp port", v.c_str() + colon + 1, 65535))}};
    } else if (arg == "--serial") {
      o.serial = true;
    } else if (arg == "--link-com") {
      unsigned n = numberArgument(arg, value(), 255);
      // numberArgument allows 0, but COM numbers start at 1, so 0 is refused here.
      if (n == 0) badArgument("--link-com expects a COM number from 1 to 255, got \"0\"");
      o.linkCom = static_cast<int>(n);
    } else if (arg == "--serial-dir") {
      o.serialDir = value();
    } else if (arg == "--state") {
      o.statePath = value();
    } else if (arg == "--trace") {
      o.trace = true;
    } else if (arg == "--control") {
      o.controlPath = value();
    } else if (arg == "--drop-every") {
      // Fault values are only range-checked here; their meaning is applied by the FaultPlan that
      // the server builds from options.faults.
      o.faults.dropEvery = numberArgument(arg, value(), 1000000);
    } else if (arg == "--corrupt-every") {
      o.faults.corruptEvery = numberArgument(arg, value(), 1000000);
    } else if (arg == "--stale-every") {
      o.faults.staleEvery = numberArgument(arg, value(), 1000000);
    } else if (arg == "--delay-ms") {
      o.faults.delayMs = numberArgument(arg, value(), 60000);
    } else if (arg == "--delay-every") {
      o.faults.delayEvery = numberArgument(arg, value(), 1000000);
    } else if (arg == "--split-serial") {
      o.faults.splitPieces = numberArgument(arg, value(), 256);
    } else if (arg == "--split-pause-ms") {
      o.faults.splitPauseMs = numberArgument(arg, value(), 60000);
    } else {
      zentu::cli::usageError(kProgram, "unknown argument " + zentu::cli::quoted(arg));
    }
  }
  // At least one endpoint must be given, and a COM link is only possible to a pseudo-terminal that
  // --serial creates.
  if (!o.udp && !o.serial) badArgument("give --udp HOST:PORT and/or --serial (see --help)");
  if (o.linkCom && !o.serial) badArgument("--link-com needs --serial");
  return o;
}

// A file that cannot be opened leaves the model as constructed, which is how a new state file
// starts. Any parse or content error ends the program instead of running with part of the state.
void loadState(zentu::sim::ControllerModel& model, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // a new state file
  std::stringstream text;
  text << in.rdbuf();
  try {
    model.loadJson(text.str());
  } catch (const zentu::sim::StateError& e) {
    die("state file " + path + ": " + e.what());
  }
}

// zentu-simulator send PATH COMMAND...: one command to a running simulator;
// prints its answer, exit status 0 when it starts "ok", 1 otherwise.
int sendCommand(int argc, char** argv) {
  // Needs argv[0], "send", PATH and at least one command word.
  if (argc < 4) badArgument("send needs PATH and a COMMAND (try: zentu-simulator send PATH help)");
  const std::string path = argv[2];
  std::string line;
  // Joins the command words with single spaces, so "send /tmp/sim swipe 123" sends the line "swipe
  // 123\n".
  for (int i = 3; i < argc; ++i) line += (i > 3 ? " " : "") + std::string(argv[i]);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating NUL, hence the >= test.
  if (path.size() >= sizeof a.sun_path) badArgument("control socket path \"" + path + "\" is too long");
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::fprintf(stderr, "zentu-simulator: cannot reach the simulator at %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  line += "\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::fprintf(stderr, "zentu-simulator: cannot send to %s: %s\n", path.c_str(), std::strerror(errno));
    close(fd);
    return 1;
  }
  std::string reply;
  char buffer[4096];
  // Reads until the server closes the connection, which serveControl does after writing its one
  // reply.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<size_t>(n));
  close(fd);
  std::fputs(reply.c_str(), stdout);
  // Exit status 0 only when the reply begins with "ok"; any other answer, including an empty one,
  // gives 1.
  return reply.rfind("ok", 0) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // "send" is checked before option parsing, so it works as a subcommand and takes none of the
  // server options.
  if (argc > 1 && std::string(argv[1]) == "send") return sendCommand(argc, argv);
  Options options = parseArguments(argc, argv);
  zentu::sim::ControllerModel model;
  // The state is loaded before the server is built, so the server's saved revision starts at the
  // loaded model's revision.
  if (!options.statePath.empty()) loadState(model, options.statePath);

  zentu::sim::SimulatorServer server(model, options.faults);
  std::string error;
  // Saving once right away creates a missing state file and shows that it can be written before
  // any request is served.
  if (!options.statePath.empty()) {
    server.setStateFile(options.statePath);
    if (!server.saveState(error)) die(error);
  }
  if (options.serial) {
    if (!server.openSerial(error)) die(error);
    if (options.linkCom) {
      // An explicit --serial-dir takes precedence over the default serial directory.
      std::string dir = options.serialDir.empty() ? zentu::protocol::serialDirectory() : options.serialDir;
      if (!server.linkCom(dir, *options.linkCom, error)) die(error);
    }
  }
  if (options.udp && !server.openUdp(options.udp->first, options.udp->second, error)) die(error);
  if (!options.controlPath.empty() && !server.openControl(options.controlPath, error)) die(error);
  if (options.trace) server.setTrace(stderr);

  g_server = &server;
  // The handler is installed with an empty mask and no flags; the EINTR this causes in poll is
  // retried in run, which then sees the wake byte.
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Ignored so that a control client that disconnects before its reply makes write fail instead of
  // killing the process.
  signal(SIGPIPE, SIG_IGN);

  // Endpoints are printed only after all of them are open, and the UDP line reports udpPort(), so
  // port 0 shows the port actually bound. The flush lets a parent reading a pipe see these lines
  // before run blocks.
  if (options.serial) std::printf("serial: %s\n", server.serialPath().c_str());
  if (!server.comLinkPath().empty()) std::printf("link: %s\n", server.comLinkPath().c_str());
  if (options.udp) std::printf("udp: %s:%u\n", options.udp->first.c_str(), server.udpPort());
  if (!options.controlPath.empty()) std::printf("control: %s\n", options.controlPath.c_str());
  std::fflush(stdout);

  // run returns 0 after stop and 1 when poll fails.
  int rc = server.run();
  g_server = nullptr;
  const zentu::sim::FaultSettings& f = options.faults;
  // The summary is printed only when drop, corrupt, stale or delay faults were set; split settings
  // or delayEvery on their own do not print it.
  if (f.dropEvery || f.corruptEvery || f.staleEvery || f.delayMs) {
    const zentu::sim::FaultCounts& c = server.faultCounts();
    std::printf("faults: %llu replies, %llu dropped, %llu corrupted, %llu repeated, %llu delayed\n",
                static_cast<unsigned long long>(c.replies), static_cast<unsigned long long>(c.dropped),
                static_cast<unsigned long long>(c.corrupted), static_cast<unsigned long long>(c.repeated),
                static_cast<unsigned long long>(c.delayed));
  }
  return rc;
}
